// What a flight says when something it needs is not there, and how the user
// gets on: damaged pictures, a controller that is gone, a model chosen in the
// pause menu that does not load, and key taps shorter than a frame.

#include "FlightFixture.h"
#include "page_fixture.h"

#include "screens/FlightKeys.h"
#include "screens/MessageScreen.h"
#include "screens/PauseMenuScreen.h"
#include "shell/KeyAction.h"

#include <cstdlib>
#include <fstream>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// A pause menu that tells its flight when it is gone.
class WatchedPauseMenu : public PauseMenuScreen {
public:
    // Holds a reference to the caller's pointer, not a copy, so the variable passed in must
    // outlive the menu. The pointer is set here and cleared by the destructor, which keeps it
    // non-null exactly while the menu exists.
    explicit WatchedPauseMenu(PauseMenuScreen*& live) : live_(live) { live_ = this; }
    ~WatchedPauseMenu() override { live_ = nullptr; }

private:
    PauseMenuScreen*& live_;
};

// A flight that notes every message and pause menu it shows, and shows them.
class WatchedFlight : public SinglePilotFlightScreen {
public:
    // The message is recorded before the base call, and the flag is up only while that call runs.
    // Frame scripts running inside it use the flag to tell that a message page is waiting for its
    // key.
    void showMessage(const std::string& message) override
    {
        said.push_back(message);
        inMessage = true;
        SinglePilotFlightScreen::showMessage(message);
        inMessage = false;
    }
    std::unique_ptr<Screen> createPauseMenu() override
    {
        auto menu = std::make_unique<WatchedPauseMenu>(liveMenu);
        // The menu gets the address of this flight's own reload flag, so the flight must outlive
        // the menu.
        menu->setParentFlight(this, &reloadAll);
        // The count also lets a frame script tell a newly opened menu from the one before it.
        ++menus;
        return menu;
    }
    std::vector<std::string> said;
    bool inMessage = false;
    int menus = 0;
    // The pause menu while it exists.
    PauseMenuScreen* liveMenu = nullptr;
};

// The aircraft page as the user leaves it with OK on a choice, without frames.
class ChoosingAircraftPage : public MenuScreen {
public:
    ChoosingAircraftPage(int32_t choice, std::function<void()> whileOpen)
        : choice_(choice), whileOpen_(std::move(whileOpen))
    {
    }
    // Ends at once with the stored choice, both as the return value and in `result`. The callback
    // runs first, so a test can change the disk after the flight has loaded but before the choice
    // takes effect.
    int run() override
    {
        if (whileOpen_)
            whileOpen_();
        result = choice_;
        return result;
    }

private:
    int32_t choice_;
    std::function<void()> whileOpen_;
};

// Runs flights and pages on a scripted clock, scripted frames and scripted events. A test puts its
// user into `frames.script`, which acts during the frames of whichever page is open.
class FlightFailures : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // for here before its results are used.
        if (HasFatalFailure())
            return;
        input = pageInput();
        ASSERT_NE(input, nullptr);
        inputDevices = input;
        savedMillis = pageMillis;
        savedPause = pagePause;
        scriptedNow = 5000;
        pageMillis = scriptedMillis;
        pagePause = scriptedPause;
        frameTarget = &frames;
        eventSource = &events;
        menuPages = MenuPages();
    }
    void TearDown() override
    {
        // Scripts capture locals of the test body by reference. After a failed ASSERT the body is
        // left early with its script still set, so it is dropped before anything else.
        frames.script = nullptr;
        frameTarget = nullptr;
        eventSource = nullptr;
        menuPages = MenuPages();
        pageMillis = savedMillis;
        pagePause = savedPause;
        // Button and key are released so that a press left over from one test is not still held in
        // the next.
        pushLeftTo(window(), false);
        pushKeyCode(KEYCODE_RETURN, false);
        FlightTest::TearDown();
    }
    SDL_Window* window() { return sharedDevice().window->sdlWindow(); }
    void clickFrame(const ScreenElement& e, bool down)
    {
        int x, y;
        elementCentre(e, x, y);
        // The pointer is placed before the button event, so that the press or release lands on the
        // element.
        input->setMousePosition(x, y);
        pushLeftTo(window(), down);
    }
    // Message pages are closed with Return: down in one frame, up in the next.
    bool closeMessage(WatchedFlight& f, int& messageFrames)
    {
        if (!f.inMessage)
            return false;
        // Odd counts press and even counts release. The count runs on across messages: if one
        // closes on frame 1, the next starts with the release on frame 2 and is pressed on frame
        // 3.
        pushKeyCode(KEYCODE_RETURN, ++messageFrames % 2 == 1);
        return true;
    }
    // The pictures folder as a copy of the shipped one with `damaged` written over.
    void damagePicture(const std::string& damaged)
    {
        const fs::path pics = install.path / "pics";
        fs::remove_all(pics);
        fs::create_directory(pics);
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(VOLANTRIX_CONTENT_DIR) / "pics"))
            if (e.path().filename() != damaged)
                fs::create_symlink(e.path(), pics / e.path().filename());
        // The loop above made no link for this name, so this creates a new file instead of writing
        // through a link into the shipped pictures.
        std::ofstream(pics / damaged, std::ios::binary) << "not a picture at all";
    }

    InputDevices* input = nullptr;
    ScriptedFrames frames;
    ScriptedEventSource events;
    uint32_t (*savedMillis)() = nullptr;
    void (*savedPause)(uint32_t) = nullptr;
};

TEST_F(FlightFailures, ADamagedPictureTheFlightNeedsIsSaidWithItsCause)
{
    for (const char* picture : {"loading.tga", "dialRPM.tga", "needleRoll.tga", "windarrow.tga"}) {
        SCOPED_TRACE(picture);
        damagePicture(picture);
        WatchedFlight f;
        int messageFrames = 0;
        frames.script = [&](int) { closeMessage(f, messageFrames); };
        EXPECT_EQ(f.run(), RESULT_CANCEL) << "back to the main menu";
        frames.script = nullptr;
        ASSERT_EQ(f.said.size(), 1u);
        EXPECT_NE(f.said[0].find(std::string("pics/") + picture), std::string::npos) << f.said[0];
        EXPECT_NE(f.said[0].find("Error #:"), std::string::npos) << f.said[0];
        EXPECT_GE(messageFrames, 1) << "the message page was drawn";
        // A message that closed on an odd frame leaves Return pressed, which would carry over into
        // the next picture's flight.
        pushKeyCode(KEYCODE_RETURN, false);
    }
}

TEST_F(FlightFailures, AStoredControllerThatIsGoneIsSaidOnceAndStaysChosen)
{
    TempFolder ports{"absent_ports"};
    ::setenv("VOLANTRIX_COM3", (ports.path / "ttyNone").c_str(), 1);
    ::setenv("VOLANTRIX_TPPORT", (ports.path / "tpNone").c_str(), 1);
    const struct {
        int controller;
        // Text the message must contain; null means that no message is expected.
        const char* named;
    } cases[] = {{3, "COM 3"}, {5, "LPT1"}, {9, "game controller 4"}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        settings.singlePilot.controller = c.controller;
        // The fixture's `flight` owns the object; `f` is kept beside it to reach the recorded
        // messages.
        auto* f = new WatchedFlight;
        flight.reset(f);
        driver = std::make_unique<FlightDriver>(*flight);
        ASSERT_EQ(driver->load(), 0);
        int messageFrames = 0;
        frames.script = [&](int) { closeMessage(*f, messageFrames); };
        driver->frames(5);
        // The script refers to this round's locals, so it must be gone before the round ends.
        frames.script = nullptr;
        pushKeyCode(KEYCODE_RETURN, false);
        EXPECT_FALSE(flight->done) << "the flight goes on";
        EXPECT_EQ(settings.singlePilot.controller, c.controller) << "the choice stays stored";
        if (!c.named) {
            EXPECT_TRUE(f->said.empty());
            continue;
        }
        ASSERT_EQ(f->said.size(), 1u) << "once";
        EXPECT_NE(f->said[0].find(c.named), std::string::npos) << f->said[0];
        EXPECT_NE(f->said[0].find("set-up wizard"), std::string::npos) << f->said[0];
        EXPECT_GE(messageFrames, 1);
        // A reload, as after a page of the pause menu, says nothing more.
        flight->reloadAll = 1;
        EXPECT_EQ(flight->resumeAfterPause(), 0);
        driver->frames(3);
        EXPECT_EQ(f->said.size(), 1u);
    }
    ::unsetenv("VOLANTRIX_COM3");
    ::unsetenv("VOLANTRIX_TPPORT");
}

// The model "Broken" is chosen on the aircraft page of the pause menu while
// "TestTrainer" flies; with `trainerGone` the trainer's folder goes too.
struct BrokenChoice {
    bool trainerGone;
    // Expected messages: one for each model that fails to load.
    size_t messages;
    // Expected pause menus: a second one opens only when the earlier aircraft could be loaded
    // again.
    int menus;
    bool flying;
};

TEST_F(FlightFailures, AModelThatDoesNotLoadFromThePauseMenuLeadsBackToWhereTheUserCameFrom)
{
    // First row: Broken fails with one message, the trainer loads again and a second menu opens.
    // Second row: the trainer fails too, giving two messages, no further menu and a finished
    // flight.
    const BrokenChoice cases[] = {{false, 1, 2, true}, {true, 2, 1, false}};
    for (const BrokenChoice& c : cases) {
        SCOPED_TRACE(c.trainerGone);
        // Rebuilt for each row, since a row may delete the trainer's folder.
        fs::remove_all(install.path / "models");
        install.sub("models/Broken");
        std::ofstream(install.path / "models" / "Broken" / "Broken.zqm") << "this is no model file";
        fs::copy(fs::path(VOLANTRIX_TEST_DATA) / "models" / "TestTrainer", install.path / "models" / "TestTrainer",
                 fs::copy_options::recursive);
        modelNames = {"Broken", "TestTrainer"};
        // Index 1 is TestTrainer in the list above; the page below picks index 0, Broken.
        settings.singlePilot.aircraft = 1;
        menuPages.aircraft = [this, &c](int32_t) {
            return std::make_unique<ChoosingAircraftPage>(0, [this, &c] {
                if (c.trainerGone)
                    fs::remove_all(install.path / "models" / "TestTrainer");
            });
        };

        auto* f = new WatchedFlight;
        flight.reset(f);
        driver = std::make_unique<FlightDriver>(*flight);
        ASSERT_EQ(driver->load(), 0);
        driver->frames(2);

        // In each pause menu once slid in: the first opens the aircraft page,
        // then every one returns to the flight.
        int messageFrames = 0, menuSeen = 0, step = 0;
        frames.script = [&](int n) {
            scriptedNow += 50;
            // Stops pages that would otherwise run forever; the check on `quitRequested` below
            // then fails.
            if (n > 3000)
                quitRequested = 1;
            // Messages come first, because one can appear while a pause menu is still alive and
            // clicks would then go to the wrong page.
            if (closeMessage(*f, messageFrames))
                return;
            PauseMenuScreen* menu = f->liveMenu;
            if (!menu || menu->done || menu->isSlidingIn() || !menu->returnButton())
                return;
            // A new menu starts its clicks from the beginning.
            if (f->menus != menuSeen) {
                menuSeen = f->menus;
                step = 0;
            }
            // In the first menu, steps 0 and 1 press and release the aircraft thumb, and steps 2
            // and 3 the return button. Later menus use the return button from step 0. From step 4
            // on nothing is clicked.
            const bool aircraftPage = menuSeen == 1 && step < 2;
            if (step < 4)
                clickFrame(aircraftPage ? *menu->thumb(0) : *menu->returnButton(), step % 2 == 0);
            ++step;
        };
        pushKeyCode(KEYCODE_ESCAPE, true);
        // This single flight frame contains the whole exchange: the menus, the aircraft page and
        // the messages all run inside it, driven by the script.
        driver->frame();
        pushKeyCode(KEYCODE_ESCAPE, false);
        frames.script = nullptr;
        pushLeftTo(window(), false);
        pushKeyCode(KEYCODE_RETURN, false);

        EXPECT_EQ(quitRequested, 0) << "the pages ended by their own buttons";
        // Cleared so that a forced quit in one row does not end the next one as well.
        quitRequested = 0;
        ASSERT_EQ(f->said.size(), c.messages);
        for (const std::string& message : f->said)
            EXPECT_EQ(message, text(223));
        EXPECT_GE(messageFrames, int(c.messages)) << "each message drawn, and its Return taken";
        EXPECT_EQ(f->menus, c.menus);
        if (!c.flying) {
            EXPECT_TRUE(flight->done) << "nothing to fly: back to the main menu";
            continue;
        }
        EXPECT_FALSE(flight->done);
        EXPECT_EQ(settings.singlePilot.aircraft, 1) << "the aircraft that flew before";
        ASSERT_NE(flight->scene, nullptr);
        ASSERT_NE(flight->aircraft, nullptr);
        // A flight could be loaded and still stand still, so the step counter is compared across a
        // few frames.
        const int steps = flight->stepCount;
        driver->frames(3);
        EXPECT_GT(flight->stepCount, steps) << "the flight runs again";
    }
}

TEST_F(FlightFailures, AKeyTappedWithinOneFrameFiresItsActionOnce)
{
    settings.singlePilot.view = 0;
    flight = std::make_unique<SinglePilotFlightScreen>();
    driver = std::make_unique<FlightDriver>(*flight);
    ASSERT_EQ(driver->load(), 0);
    driver->frames(2);
    const int before = flight->scene->views[0].cameraMode;
    // Press and release are both queued before the frame runs, so the key is already up again by
    // the end of the event queue. Looking only at the held state would miss the tap.
    pushAction(KEY_NEXT_VIEW, true);
    pushAction(KEY_NEXT_VIEW, false);
    driver->frame();
    const int after = flight->scene->views[0].cameraMode;
    EXPECT_NE(after, before) << "the tap was seen";
    driver->frames(3);
    EXPECT_EQ(flight->scene->views[0].cameraMode, after) << "and fired once";

    // A page as well: Return tapped within one frame closes a message.
    MessageScreen message("a notice");
    // Zeroed so that the final count covers this page alone.
    frames.presents = 0;
    frames.script = [&](int n) {
        if (n == 1) {
            pushKeyCode(KEYCODE_RETURN, true);
            pushKeyCode(KEYCODE_RETURN, false);
        }
        if (n > 50)
            quitRequested = 1;
    };
    message.run();
    frames.script = nullptr;
    EXPECT_EQ(quitRequested, 0);
    quitRequested = 0;
    EXPECT_EQ(frames.presents, 2) << "closed by the frame after the tap";
}

} // namespace
} // namespace vx::test
