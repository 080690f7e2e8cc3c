// The simulator from start-up to shut-down on the offscreen driver, driven by
// scripted mouse moves and real key and button events: main menu, a flight
// (a stand-in until the flight screen exists), its pause menu, back to the
// main menu, the exit picture and the saved settings.
#include "page_fixture.h"

#include "host/registry/RegistryStore.h"
#include "host/window/MessageBox.h"
#include "host/window/Window.h"
#include "screens/ExitPictureScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/MessageScreen.h"
#include "screens/PauseMenuScreen.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

enum class Phase { MENU, FLIGHT, PAUSE, MENU_AGAIN, EXIT_PICTURE };

struct Journey {
    Phase phase = Phase::MENU;
    int frame = 0;
    int phaseFrame = 0;
    std::vector<std::string> log;
    std::vector<int32_t> pauseResults;

    void enter(Phase p)
    {
        phase = p;
        phaseFrame = 0;
    }
};

Journey* journey = nullptr;

// Flies nothing: opens the pause menu on Escape and ends on its Exit.
class StandInFlight : public Screen {
public:
    int load() override
    {
        journey->log.push_back("flight load");
        return 0;
    }
    void pollInput() override
    {
        inputDevices->pollKeyboard();
        inputDevices->pollMouse();
    }
    void handleInput() override
    {
        if (!inputDevices->keyPressed(KEYCODE_ESCAPE))
            return;
        journey->log.push_back("pause");
        journey->enter(Phase::PAUSE);
        PauseMenuScreen pause;
        pause.setParentFlight(this, &reloadAll);
        const int32_t r = pause.run();
        journey->pauseResults.push_back(r);
        if (r == RESULT_EXIT)
            done = 1;
    }
    uint8_t reloadAll = 0;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The other tests' window keeps the video system up after the simulator's window goes.
        ASSERT_NE(sharedDevice().graphics, nullptr);
        sharedContext = SDL_GL_GetCurrentContext();
        sharedWindow = SDL_GL_GetCurrentWindow();
        dir = fs::temp_directory_path() / ("vx_journey_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        const fs::path content = dir / "content", built = VOLANTRIX_CONTENT_DIR;
        before = fs::current_path();
        fs::create_directories(dir / "bin");
        fs::create_directories(content);
        for (const char* folder : {"pics", "help", "sounds", "fonts", "models", "landscapes", "languages"})
            fs::create_directory_symlink(built / folder, content / folder);
        settingsFile = dir / "settings.reg";
        ::setenv("VOLANTRIX_SETTINGS", settingsFile.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return int(ANSWER_OK);
        });
        scriptedNow = 1000;
        pageMillis = scriptedMillis;
        pagePause = scriptedPause;
        frameTarget = &frames;
        eventSource = &events;
        journey = &trip;
        menuPages = MenuPages();
        menuPages.singlePilotFlight = [] {
            journey->enter(Phase::FLIGHT);
            return std::make_unique<StandInFlight>();
        };
        frames.script = [this](int) { step(); };
    }
    void TearDown() override
    {
        // The simulator's context went with its window; the other tests draw on theirs.
        SDL_GL_MakeCurrent(sharedWindow, sharedContext);
        setMessageBoxHandler(nullptr);
        frameTarget = nullptr;
        eventSource = nullptr;
        journey = nullptr;
        menuPages = MenuPages();
        ::unsetenv("VOLANTRIX_SETTINGS");
        resetRegistryStore();
        fs::current_path(before);
        fs::remove_all(dir);
    }

    SDL_Window* window() { return mainWindow->sdlWindow(); }
    void moveTo(float fx, float fy)
    {
        WindowEvent e{WindowMessage::MOUSE_MOVE};
        e.x = int(fx * float(clientWidth));
        e.y = int(fy * float(clientHeight));
        events.push(e);
    }
    void moveToCentre(float x, float y, float w, float h) { moveTo(x + w / 2, y + h / 2); }
    // Button down on even frames of a phase, up on odd ones.
    void clickEveryOtherFrame() { pushLeftTo(window(), trip.phaseFrame % 2 == 0); }

    // One presented frame: 50 ms pass, and the script acts for the page on top.
    void step()
    {
        scriptedNow += 50;
        ++trip.frame;
        const int f = trip.phaseFrame++;
        if (trip.frame > 3000) {
            quitRequested = 1; // a broken journey must not hang the test
            return;
        }
        float x, y;
        switch (trip.phase) {
        case Phase::MENU:
            // First use puts a notice over the menu: Return answers it.
            MainMenuScreen::buttonCorner(BUTTON_ONE_PILOT, x, y);
            if (f == 0)
                moveToCentre(x, y, 0.1f, 0.12f);
            else if (f > 1) {
                clickEveryOtherFrame();
                pushKeyTo(window(), SDL_SCANCODE_RETURN, f % 2 == 0);
            }
            break;
        case Phase::FLIGHT:
            pushLeftTo(window(), false);
            pushKeyTo(window(), SDL_SCANCODE_RETURN, false);
            if (f > 2)
                pushKeyTo(window(), SDL_SCANCODE_ESCAPE, f % 2 == 1);
            break;
        case Phase::PAUSE:
            pushKeyTo(window(), SDL_SCANCODE_ESCAPE, false);
            // The pause menu takes clicks once its thumbs have slid in (1100 ms).
            if (f == 10)
                moveToCentre(0.55f, 0.3f, 0.1f, 0.125f);
            if (f > 30)
                clickEveryOtherFrame();
            if (!trip.pauseResults.empty() && trip.log.back() == "pause") {
                trip.log.push_back("pause ended");
                trip.enter(Phase::MENU_AGAIN);
            }
            break;
        case Phase::MENU_AGAIN:
            pushLeftTo(window(), false);
            MainMenuScreen::buttonCorner(BUTTON_EXIT, x, y);
            if (f == 2)
                moveToCentre(x, y, 0.1f, 0.12f);
            if (f > 3)
                clickEveryOtherFrame();
            break;
        case Phase::EXIT_PICTURE:
            break;
        }
    }

    fs::path dir, settingsFile, before;
    SDL_GLContext sharedContext = nullptr;
    SDL_Window* sharedWindow = nullptr;
    std::vector<std::string> boxes;
    ScriptedFrames frames;
    ScriptedEventSource events;
    Journey trip;
};

TEST_F(EndToEnd, MainMenuFlightPauseMenuBackAndOutThroughTheExitPicture)
{
    StartupConfig config;
    config.executablePath = (dir / "bin" / "volantrix").string();
    bool menuStarted = false;
    uint32_t exitStart = 0;
    config.firstScreen = [&] {
        menuStarted = true;
        return std::make_unique<MainMenuScreen>();
    };
    config.exitScreen = [&] {
        trip.log.push_back("exit picture");
        trip.enter(Phase::EXIT_PICTURE);
        exitStart = scriptedNow;
        return std::make_unique<ExitPictureScreen>();
    };
    config.messagePage = [](int n) {
        MessageScreen page(text(n));
        page.run();
    };

    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_TRUE(menuStarted);
    EXPECT_LT(trip.frame, 3000) << "the journey ended by itself";
    EXPECT_EQ(trip.log, (std::vector<std::string>{"flight load", "pause", "pause ended", "exit picture"}));
    EXPECT_EQ(trip.pauseResults, (std::vector<int32_t>{RESULT_EXIT}));
    EXPECT_GE(scriptedNow - exitStart, EXIT_PICTURE_MS);
    EXPECT_EQ(quitBlocked, 0);

    std::ifstream in(settingsFile);
    ASSERT_TRUE(in) << "the settings were written at exit";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"First Use\"=hex:00"), std::string::npos) << text.str();
}

// A picture of the main menu that is missing or damaged: the failure is shown
// and the program ends with status 1, without the exit picture or a save.
TEST_F(EndToEnd, MainMenuPictureMissingOrDamagedEndsWithStatusOne)
{
    const fs::path pics = dir / "content" / "pics", built = fs::path(VOLANTRIX_CONTENT_DIR) / "pics";
    for (const char* damage : {"missing", "damaged"}) {
        SCOPED_TRACE(damage);
        fs::remove_all(pics);
        fs::create_directory(pics);
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "button_exit.tga")
                fs::create_symlink(entry.path(), pics / entry.path().filename());
        if (std::string(damage) == "damaged")
            std::ofstream(pics / "button_exit.tga", std::ios::binary) << "not a picture";
        boxes.clear();
        StartupConfig config;
        config.executablePath = (dir / "bin" / "volantrix").string();
        config.firstScreen = [] { return std::make_unique<MainMenuScreen>(); };
        bool exitPicture = false;
        config.exitScreen = [&] {
            exitPicture = true;
            return std::make_unique<ExitPictureScreen>();
        };
        EXPECT_EQ(runSimulator(config), 1);
        ASSERT_FALSE(boxes.empty());
        const std::string& shown = boxes.back();
        EXPECT_NE(shown.find("The main menu cannot be shown"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Error #:"), std::string::npos) << shown;
        EXPECT_FALSE(exitPicture);
        EXPECT_FALSE(fs::exists(settingsFile));
        SDL_GL_MakeCurrent(sharedWindow, sharedContext);
    }
}

} // namespace
} // namespace vx::test
