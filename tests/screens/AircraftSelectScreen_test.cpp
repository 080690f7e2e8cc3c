// The aircraft page driven by real mouse and key events on the offscreen
// driver over the shipped models: the tabs their model files put them in,
// arrows, thumbnails and pages, OK and Cancel, the turning preview drawn in
// its own viewport, and models that are in no tab, fail to load or have no size.

#include "selection_fixture.h"

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XFile.h"
#include "scenery/ReflectiveWater.h"
#include "screens/AircraftSelectScreen.h"
#include "widgets/TextLabel.h"
#include "world/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace vx::test {
namespace {

// Runs the aircraft page against model folders that each test installs for itself. A test installs
// shipped, altered or broken models, lists them, and opens the page on the index of one of them.
// From there it either queues input steps and calls run(), which returns the chosen index or the
// cancel result, or it loads the page with begin() and sends clicks and frame ticks itself, so
// that it can look at the page in between. The folders must be in place before listInstalled(),
// because the indexes are positions in the listed names.
class AircraftPage : public SelectionTest {
protected:
    void installShipped()
    {
        for (const char* m : {"Glider", "Helicopter", "ParkFlyer", "Trainer"})
            install("models", m, m);
    }
    // A model folder `as` from the shipped `from` whose model file is replaced.
    void installWithModelFile(const std::string& from, const std::string& as, const std::string& modelText)
    {
        install("models", from, as);
        const std::filesystem::path file = root / "models" / as / (as + ".zqm");
        std::filesystem::remove(file);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the models are listed.
        std::ofstream(file) << modelText;
    }
    static std::string shippedModelText(const std::string& name)
    {
        std::ifstream in(content() / "models" / name / (name + ".zqm"));
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The shipped model file with another start category (the head's third integer).
    static std::string withCategory(const std::string& name, int category)
    {
        // The head is the second line of the file. Its first two integers are kept and the third
        // is replaced: a head of "1 0 1" with category 7 becomes "1 0 7". Anything after the third
        // integer on that line is dropped, while substr(end) starts at the line break and so keeps
        // it. The text needs at least two line breaks.
        std::string text = shippedModelText(name);
        const size_t line = text.find('\n') + 1;
        const size_t end = text.find('\n', line);
        std::istringstream head(text.substr(line, end - line));
        int kind = 0, reserved = 0;
        head >> kind >> reserved;
        return text.substr(0, line) + std::to_string(kind) + " " + std::to_string(reserved) + " " +
               std::to_string(category) + text.substr(end);
    }
    int32_t indexOf(const std::string& name) const { return findString(modelNames, name); }
    void begin(AircraftSelectScreen& page)
    {
        page.prepare();
        // A failed ASSERT leaves begin() but not the test that called it, so the test goes on with
        // a page that did not load.
        ASSERT_EQ(page.load(), 0);
        tick(page, 20);
    }
};

TEST_F(AircraftPage, ModelFilesSortTheModelsIntoTabs)
{
    installShipped();
    listInstalled();
    AircraftSelectScreen page(indexOf("Glider"));
    begin(page);
    EXPECT_EQ(page.tabNames(0), (std::vector<std::string>{"ParkFlyer", "Trainer"}));
    EXPECT_EQ(page.tabNames(1), (std::vector<std::string>{"Glider"}));
    EXPECT_EQ(page.tabNames(2), (std::vector<std::string>{"Helicopter"}));
    EXPECT_EQ(page.currentTab(), 1);
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Glider    (1 of 1)");
    // The tab captions are consecutive texts, so tab 1 shows text 83.
    for (int t = 0; t < AIRCRAFT_TAB_COUNT; ++t)
        EXPECT_EQ(std::string(page.tabButton(t)->caption()), text(82 + t));
    EXPECT_EQ(std::string(page.cancelButton()->caption()), text(42));
    EXPECT_EQ(std::string(page.titleLabel()->caption()), text(81));
}

TEST_F(AircraftPage, TabsArrowsThumbnailsOkAndCancel)
{
    installShipped();
    listInstalled();
    struct Case {
        const char* name;
        const char* start;
        // Queues the input before run() is called. The page's buttons are handed over as lambdas
        // because they are to be looked up when a step runs, after the page has loaded, and not
        // while the steps are being queued.
        std::function<void(AircraftPage&, FrameSteps&, AircraftSelectScreen&)> input;
        const char* chosen; // null: cancelled
    };
    const Case cases[] = {
        {"next on the last of a tab wraps to its first", "Trainer",
         [](auto& t, auto& s, auto& p) {
             // Trainer is second of the two models in tab 0, so one step forward goes round to
             // ParkFlyer.
             t.click(s, [&] { return p.nextButton(); });
             t.click(s, [&] { return p.okButton(); });
         },
         "ParkFlyer"},
        {"the glider tab selects its model", "Trainer",
         [](auto& t, auto& s, auto& p) {
             // Choosing the tab is enough: its first model becomes the selection without a click
             // on a thumbnail.
             t.click(s, [&] { return p.tabButton(1); });
             t.click(s, [&] { return p.okButton(); });
         },
         "Glider"},
        {"the left arrow in a tab of one keeps it", "Glider",
         [](auto& t, auto& s, auto&) {
             t.key(s, SDL_SCANCODE_LEFT);
             t.key(s, SDL_SCANCODE_RETURN);
         },
         "Glider"},
        {"the helicopter tab and keypad Enter", "ParkFlyer",
         [](auto& t, auto& s, auto& p) {
             t.click(s, [&] { return p.tabButton(2); });
             t.key(s, SDL_SCANCODE_KP_ENTER);
         },
         "Helicopter"},
        {"a thumbnail, then Return", "Trainer",
         [](auto& t, auto& s, auto& p) {
             t.click(s, [&] { return p.thumbButton(0); });
             t.key(s, SDL_SCANCODE_RETURN);
         },
         "ParkFlyer"},
        {"the right arrow key, then Cancel", "ParkFlyer",
         [](auto& t, auto& s, auto& p) {
             // The arrow has already moved the selection to Trainer. Cancel must still return the
             // cancel result and not that index.
             t.key(s, SDL_SCANCODE_RIGHT);
             t.click(s, [&] { return p.cancelButton(); });
         },
         nullptr},
        {"Escape cancels although the page has thumbs", "ParkFlyer",
         [](auto& t, auto& s, auto& p) {
             t.click(s, [&] { return p.tabButton(1); });
             t.key(s, SDL_SCANCODE_ESCAPE);
         },
         nullptr},
        {"the details button is greyed and does nothing", "Trainer",
         [](auto& t, auto& s, auto& p) {
             // The check is queued ahead of the click, so it sees the button before any input. The
             // click must then leave the selection alone, and OK returns Trainer.
             s.steps.push_back([&] { EXPECT_FALSE(p.featureButton()->isEnabled()); });
             t.click(s, [&] { return p.featureButton(); });
             t.click(s, [&] { return p.okButton(); });
         },
         "Trainer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AircraftSelectScreen page(indexOf(c.start));
        FrameSteps steps(frames);
        c.input(*this, steps, page);
        EXPECT_EQ(page.run(), c.chosen ? indexOf(c.chosen) : RESULT_CANCEL);
        settle();
    }
}

TEST_F(AircraftPage, SevenModelsInATabMakeTwoPages)
{
    // Copies of one model share its category, so all seven land in the same tab. A page holds six
    // thumbnails, which leaves Model7 alone on the second page.
    for (int i = 1; i <= 7; ++i)
        install("models", "Trainer", "Model" + std::to_string(i));
    listInstalled();
    AircraftSelectScreen page(indexOf("Model1"));
    begin(page);
    EXPECT_EQ(page.pageCount(), 2);
    EXPECT_EQ(page.page(), 0);
    EXPECT_FALSE(page.pageLeftButton()->isEnabled());
    EXPECT_TRUE(page.pageRightButton()->isEnabled());
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(page.thumbButton(i), nullptr);
        EXPECT_NE(page.thumbTexture(i), nullptr) << "the thumbnail of Model" << i + 1;
        EXPECT_NEAR(page.thumbButton(i)->elementX(), 0.205f + 0.1f * float(i), 1e-6f);
    }

    // Previous on the first model selects the last and turns to its page.
    clickOn(page, *page.previousButton());
    tick(page, 20);
    EXPECT_EQ(page.selectedModel(), indexOf("Model7"));
    EXPECT_EQ(page.page(), 1);
    ASSERT_NE(page.thumbButton(0), nullptr);
    EXPECT_NEAR(page.thumbButton(0)->elementX(), 0.205f, 1e-6f);
    // Slots past the last model hold null and not a disabled button, so a slot has to be tested
    // before use.
    EXPECT_EQ(page.thumbButton(1), nullptr);
    EXPECT_FALSE(page.pageRightButton()->isEnabled());
    EXPECT_TRUE(page.pageLeftButton()->isEnabled());
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Model7    (7 of 7)");

    // Next from the last wraps to the first; page left goes back as well.
    clickOn(page, *page.nextButton());
    tick(page, 20);
    EXPECT_EQ(page.selectedModel(), indexOf("Model1"));
    EXPECT_EQ(page.page(), 0);
    clickOn(page, *page.pageRightButton());
    tick(page, 20);
    clickOn(page, *page.pageLeftButton());
    tick(page, 20);
    EXPECT_EQ(page.page(), 0);
    page.unload();
    // Unloading a page that is already unloaded has to be harmless.
    page.unload();
}

TEST_F(AircraftPage, AModelInNoTabOpensTabZeroAndOkKeepsIt)
{
    install("models", "Trainer", "Trainer");
    installWithModelFile("Trainer", "Oddity", withCategory("Trainer", 7));
    listInstalled();
    AircraftSelectScreen page(indexOf("Oddity"));
    FrameSteps steps(frames);
    click(steps, [&] { return page.okButton(); });
    // Put in front of the click queued above, because OK ends the run and the page has to be
    // examined before that.
    steps.steps.insert(steps.steps.begin(), [&] {
        EXPECT_EQ(page.currentTab(), 0);
        EXPECT_EQ(page.tabPosition(0), 0);
        EXPECT_EQ(page.tabNames(0), (std::vector<std::string>{"Trainer"}));
    });
    EXPECT_EQ(page.run(), indexOf("Oddity"));
}

// With no aeroplanes and the selection in no tab the page shows an empty
// list: the arrows and the empty tabs only click.
TEST_F(AircraftPage, AnEmptyTabHasNothingToStepTo)
{
    installWithModelFile("Trainer", "Oddity", withCategory("Trainer", 7));
    installWithModelFile("Glider", "Glider", shippedModelText("Glider"));
    listInstalled();
    AircraftSelectScreen page(indexOf("Oddity"));
    begin(page);
    ASSERT_TRUE(page.tabNames(0).empty());
    // Going round twice shows that the first clicks left nothing behind that changes the second.
    // Tab 2 has no helicopter here, so clicking it must not switch to it.
    for (int i = 0; i < 2; ++i) {
        clickOn(page, *page.previousButton());
        clickOn(page, *page.nextButton());
        clickOn(page, *page.tabButton(2));
        tick(page, 20);
    }
    EXPECT_EQ(page.currentTab(), 0);
    EXPECT_EQ(page.selectedModel(), indexOf("Oddity"));
    EXPECT_EQ(page.thumbButton(0), nullptr);
    // The label shows the position plus one and the size of the tab. In an empty tab the position
    // stays 0, which gives 1 of 0.
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Oddity    (1 of 0)");
    // A tab with a model can still be chosen.
    clickOn(page, *page.tabButton(1));
    tick(page, 20);
    EXPECT_EQ(page.selectedModel(), indexOf("Glider"));
}

TEST_F(AircraftPage, ThePreviewTurnsInItsViewportAndFollowsTheSelection)
{
    installShipped();
    listInstalled();
    AircraftSelectScreen page(indexOf("Trainer"));
    begin(page);
    ASSERT_NE(page.previewModel(), nullptr);
    EXPECT_GT(page.previewScale(), 0.0f);
    ASSERT_NE(page.previewWater(), nullptr);
    EXPECT_EQ(page.previewScene()->reflectiveWaterCount, 1);

    // The frame time is capped at 50 ms: a 200 ms frame turns no further than 50 ms.
    const float before = page.turnAngle();
    // Both angles are counted from the same start. The first frame gives 50 ms of turning and the
    // 200 ms frame adds another 50, so the sum is 100 and not 250.
    tick(page, 50);
    EXPECT_NEAR(page.turnAngle() - before, 50 * AircraftSelectScreen::TURN_RATE, 1e-6f);
    tick(page, 200);
    EXPECT_NEAR(page.turnAngle() - before, 100 * AircraftSelectScreen::TURN_RATE, 1e-6f);

    page.render();
    const std::vector<uint32_t> first = readBackBuffer(*graphics);
    for (int i = 0; i < 40; ++i)
        tick(page, 50); // 2 s: a quarter of a radian
    page.render();
    const std::vector<uint32_t> turned = readBackBuffer(*graphics);
    int inside = 0, outside = 0;
    const float* vp = AircraftSelectScreen::PREVIEW_VIEWPORT;
    for (int y = 0; y < SHARED_HEIGHT; ++y) {
        for (int x = 0; x < SHARED_WIDTH; ++x) {
            if (first[size_t(y) * SHARED_WIDTH + size_t(x)] == turned[size_t(y) * SHARED_WIDTH + size_t(x)])
                continue;
            // The viewport is left, top, width and height as fractions of the frame, so the right
            // and bottom edges come from adding the size to the corner. Those two edges are
            // exclusive, which keeps a pixel just past the preview in the outside count.
            const bool in = x >= int(vp[0] * SHARED_WIDTH) && x < int((vp[0] + vp[2]) * SHARED_WIDTH) &&
                            y >= int(vp[1] * SHARED_HEIGHT) && y < int((vp[1] + vp[3]) * SHARED_HEIGHT);
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 1000) << "the model turns in the preview";
    EXPECT_EQ(outside, 0) << "and nowhere else";

    // Each change of model leaves exactly the new model's parts in the preview scene.
    for (const char* next : {"ParkFlyer", "Trainer", "ParkFlyer"}) {
        // Tab 0 holds ParkFlyer and Trainer, so Next swaps between them and the third step comes
        // back to a model shown before.
        clickOn(page, *page.nextButton());
        tick(page, 20);
        ASSERT_EQ(page.selectedModel(), indexOf(next));
        FlyingModel* model = page.previewModel();
        ASSERT_NE(model, nullptr);
        Scene* scene = page.previewScene();
        // The one extra object is the water, which stays while models change. Parts left over from
        // the previous model would make the count too high.
        ASSERT_EQ(int(scene->objects.size()), model->numParts + 1) << next << ": its parts and the water";
        EXPECT_TRUE(scene->holdsObject(page.previewWater()));
        for (int i = 0; i < model->numParts; ++i)
            EXPECT_TRUE(scene->holdsObject(model->parts[size_t(i)])) << next << " part " << i;
    }
}

TEST_F(AircraftPage, AModelThatDoesNotLoadIsReportedOnceFromTheFrame)
{
    install("models", "Trainer", "Trainer");
    // Cutting after 400 characters keeps the head, so the file still has a category and a place in
    // a tab, but the rest of the model is gone and it cannot load. Category 1 puts it in Trainer's
    // tab, which is what lets Next reach Trainer further down.
    installWithModelFile("Trainer", "Broken", withCategory("Trainer", 1).substr(0, 400));
    listInstalled();
    AircraftSelectScreen page(indexOf("Broken"));
    // Loaded step by step instead of through begin(), because the checks have to come between
    // load() and the first frame.
    page.prepare();
    frames.presents = 0;
    // The message page ends on Return in its first frame.
    frames.script = [this](int frame) {
        // Return goes down on odd frames and up on even ones, so the message gets a fresh key
        // press even if it misses one.
        if (frame % 2)
            press(SDL_SCANCODE_RETURN);
        else
            release(SDL_SCANCODE_RETURN);
    };
    ASSERT_EQ(page.load(), 0);
    EXPECT_EQ(frames.presents, 0) << "nothing is shown while the page loads";
    EXPECT_EQ(page.previewModel(), nullptr);
    tick(page, 20);
    EXPECT_GT(frames.presents, 0) << "the message runs from the frame";
    const int shown = frames.presents;
    // The count grew while the message ran its own frames inside the first tick. Further ticks
    // must leave it alone, or the message would come back with each frame.
    for (int i = 0; i < 3; ++i)
        tick(page, 20);
    EXPECT_EQ(frames.presents, shown) << "once";
    ASSERT_NE(page.nextButton(), nullptr) << "the page is loaded again after the message";
    EXPECT_EQ(page.previewModel(), nullptr);
    // The page stays usable: a model that loads gets its preview.
    frames.script = nullptr;
    // The script may have stopped on a press, and a Return still held down would reach the page as
    // input.
    release(SDL_SCANCODE_RETURN);
    settle();
    clickOn(page, *page.nextButton());
    tick(page, 20);
    EXPECT_EQ(page.selectedModel(), indexOf("Trainer"));
    EXPECT_NE(page.previewModel(), nullptr);
}

TEST_F(AircraftPage, AModelWithoutSizeIsShownAtItsOwnScale)
{
    namespace fs = std::filesystem;
    const fs::path folder = root / "models" / "Speck";
    fs::create_directories(folder);
    fs::copy_file(fs::path(VOLANTRIX_TEST_DATA) / "models/TestTrainer/TestTrainer.zqm", folder / "Speck.zqm");
    MeshBuilder point;
    // Both corners are the same point, so the box has no extent in any direction.
    point.addBox({0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, point.addMaterial(MeshBuilder::plainMaterial({1, 1, 1, 1})));
    ASSERT_EQ(writeXFile((folder / "fuselage.x").string(), point.take()), 0);
    listInstalled();
    AircraftSelectScreen page(indexOf("Speck"));
    begin(page);
    ASSERT_NE(page.previewModel(), nullptr);
    EXPECT_EQ(page.previewModel()->parts[0]->shadowSize, 0.0f);
    // Fitting a model to the preview by dividing by its size would give an infinite scale here, so
    // the page has to stay at 1. The finite matrices below show that no such value reached the
    // parts.
    EXPECT_EQ(page.previewScale(), 1.0f);
    page.render();
    for (int i = 0; i < page.previewModel()->numParts; ++i) {
        const Matrix& m = page.previewModel()->parts[size_t(i)]->worldMatrix;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(m.m[r][k]));
    }
}

// The hand-over from the pause menu's side: the flight is unloaded and
// reloaded whatever is chosen, and OK stores the choice.
TEST_F(AircraftPage, TheHandOverStoresTheChoiceAndReloadsTheFlight)
{
    installShipped();
    listInstalled();
    menuPages.aircraft = [](int32_t aircraft) { return std::make_unique<AircraftSelectScreen>(aircraft); };
    // Right followed by Return chooses the next model, Trainer. Escape leaves the page at once,
    // and the aircraft passed in must then still be ParkFlyer.
    for (auto [keyCode, expected] : {std::pair{SDL_SCANCODE_RIGHT, "Trainer"}, {SDL_SCANCODE_ESCAPE, "ParkFlyer"}}) {
        std::vector<std::string> log;
        RecordingFlight flight(log);
        MenuScreen host;
        // The menu gets the address of the flight's reload flag and sets it through that pointer
        // when the page is opened.
        host.setParentFlight(&flight, &flight.reloadAll);
        ASSERT_EQ(host.load(), 0);
        int32_t aircraft = indexOf("ParkFlyer");
        FrameSteps steps(frames);
        steps.steps = {[&] { press(keyCode); }, [&] { release(keyCode); }, [&] { press(SDL_SCANCODE_RETURN); },
                       [&] { release(SDL_SCANCODE_RETURN); }};
        host.openAircraftPage(aircraft);
        EXPECT_EQ(aircraft, indexOf(expected));
        EXPECT_EQ(flight.reloadAll, 1);
        // Only the unload is carried out here. The reload is requested through the flag, after a
        // cancelled choice too, because the flight has been unloaded by then.
        EXPECT_EQ(log, (std::vector<std::string>{"flight unload"}));
        // The run can end before the queued releases have taken their turn, and a key still down
        // would spoil the next round.
        release(keyCode);
        release(SDL_SCANCODE_RETURN);
        settle();
    }
}

} // namespace
} // namespace vx::test
