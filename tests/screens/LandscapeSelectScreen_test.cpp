// The landscape page driven by real mouse and key events on the offscreen
// driver: tabs, arrows, thumbnails, pages, OK and Cancel, what it returns
// and stores, and the preview and thumbnails it draws.

#include "selection_fixture.h"

#include "screens/LandscapeSelectScreen.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Tests call installFields before they build a page, so that the page finds known lists. File
// names count from 1 but the page's indices from 0: Field2 is index 1.
class LandscapePage : public SelectionTest {
protected:
    // n three-dimensional and m photographic copies of the shipped field:
    // Field1.. and Photo1.. (sorted as the program sorts them).
    void installFields(int n, int m)
    {
        for (int i = 1; i <= n; ++i)
            install("landscapes/3d", "Ridgefield", "Field" + std::to_string(i));
        for (int i = 1; i <= m; ++i)
            install("landscapes/photo", "Ridgefield", "Photo" + std::to_string(i));
        // Listing comes last, so that it covers the copies just installed.
        listInstalled();
    }
};

TEST_F(LandscapePage, OkReturnsTheTabsSelectionAndSetsTheKind)
{
    // The two lists differ in length, so an index checked or wrapped against the wrong one gives
    // another result; index 2 exists only among the photographic landscapes.
    installFields(2, 3);
    // landscape and photo are what the page is opened with; result is what run returns and
    // photoAfter is the caller's flag afterwards.
    struct Case {
        const char* name;
        int32_t landscape;
        bool photo;
        std::function<void(LandscapePage&, FrameSteps&, LandscapeSelectScreen&)> input;
        int32_t result;
        bool photoAfter;
    };
    const Case cases[] = {
        {"opens on the photographic tab; OK keeps the index and the flag", 2, true,
         [](auto& t, auto& s, auto& p) { t.click(s, [&] { return p.okButton(); }); }, 2, true},
        {"next wraps within the photographic list", 2, true,
         [](auto& t, auto& s, auto& p) {
             // Steps are queued before the page runs, so each button is looked up by a lambda at
             // the time of its click, when the page is loaded. With three photographic landscapes,
             // next from index 2 gives 0.
             t.click(s, [&] { return p.nextButton(); });
             t.click(s, [&] { return p.okButton(); });
         },
         0, true},
        {"previous from the first 3D landscape selects the last", 0, false,
         [](auto& t, auto& s, auto&) {
             // With two 3D landscapes, left from index 0 wraps to 1.
             t.key(s, SDL_SCANCODE_LEFT);
             t.key(s, SDL_SCANCODE_RETURN);
         },
         1, false},
        {"the 3D tab, then OK, chooses a 3D landscape", 1, true,
         [](auto& t, auto& s, auto& p) {
             // The stored index 1 belongs to the photographic list. The 3D tab starts at its own
             // selection, 0, and that is what OK returns.
             t.click(s, [&] { return p.tab3DButton(); });
             t.key(s, SDL_SCANCODE_KP_ENTER);
         },
         0, false},
        {"the photographic tab, a thumbnail, OK", 0, false,
         [](auto& t, auto& s, auto& p) {
             t.click(s, [&] { return p.tabPhotoButton(); });
             t.click(s, [&] { return p.thumbButton(2); });
             t.click(s, [&] { return p.okButton(); });
         },
         2, true},
        {"Cancel after changes leaves the flag", 1, false,
         [](auto& t, auto& s, auto& p) {
             // The page holds a pointer to the caller's flag. Changing tabs must not write through
             // it; only OK does.
             t.click(s, [&] { return p.tabPhotoButton(); });
             t.click(s, [&] { return p.cancelButton(); });
         },
         RESULT_CANCEL, false},
        {"Escape after changes leaves the flag", 1, true,
         [](auto& t, auto& s, auto& p) {
             t.click(s, [&] { return p.tab3DButton(); });
             t.key(s, SDL_SCANCODE_ESCAPE);
         },
         RESULT_CANCEL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool photo = c.photo;
        LandscapeSelectScreen page(c.landscape, &photo, true);
        FrameSteps steps(frames);
        c.input(*this, steps, page);
        EXPECT_EQ(page.run(), c.result);
        EXPECT_EQ(photo, c.photoAfter);
        // Lets the input come to rest, so that a key or button of this case does not reach the
        // next page.
        settle();
    }
}

TEST_F(LandscapePage, TabsKeepEachSelectionAndReloadTheirPictures)
{
    // Eight photographic landscapes at six thumbnails a page make two pages, while the two 3D ones
    // fit on one.
    installFields(2, 8);
    bool photo = false;
    // Index 1 with the flag false selects the second 3D landscape and leaves the photographic
    // selection at 0.
    LandscapeSelectScreen page(1, &photo, true);
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    tick(page, 20);
    ASSERT_EQ(page.currentTab(), LANDSCAPE_TAB_3D);
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Field2    (2 of 2)");
    UiTexture* preview3D = page.previewTexture();
    ASSERT_NE(preview3D, nullptr);
    EXPECT_EQ(page.pageCount(), 1);
    EXPECT_FALSE(page.pageRightButton()->isEnabled());

    // The photographic tab: its own selection (0), its pictures and pages.
    clickOn(page, *page.tabPhotoButton());
    tick(page, 20);
    EXPECT_EQ(page.currentTab(), LANDSCAPE_TAB_PHOTO);
    EXPECT_EQ(page.selectedPhoto(), 0);
    EXPECT_EQ(page.selected3D(), 1);
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Photo1    (1 of 8)");
    EXPECT_EQ(page.pageCount(), 2);
    EXPECT_TRUE(page.pageRightButton()->isEnabled());
    EXPECT_FALSE(page.pageLeftButton()->isEnabled());
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(page.thumbButton(i), nullptr) << i;

    // Page 2 shows two thumbnails; one clicked stays visible and selected.
    clickOn(page, *page.pageRightButton());
    tick(page, 20);
    EXPECT_EQ(page.page(), 1);
    EXPECT_NE(page.thumbButton(1), nullptr);
    // Only the seventh and eighth landscapes are left for this page, so its third place has no
    // button.
    EXPECT_EQ(page.thumbButton(2), nullptr);
    EXPECT_NEAR(page.thumbButton(1)->elementX(), 0.305f, 1e-6f);
    clickOn(page, *page.thumbButton(1));
    tick(page, 20);
    // Thumbnail numbers start again on each page: number 1 on the second page is 6 + 1 = 7.
    EXPECT_EQ(page.selectedPhoto(), 7);
    EXPECT_EQ(page.page(), 1) << "the page follows the photographic selection";
    EXPECT_NE(page.thumbButton(1), nullptr);
    EXPECT_FALSE(page.pageRightButton()->isEnabled());
    EXPECT_TRUE(page.pageLeftButton()->isEnabled());

    // Back to the 3D tab: its selection as it was, its preview loaded again.
    clickOn(page, *page.tab3DButton());
    tick(page, 20);
    EXPECT_EQ(page.selected3D(), 1);
    EXPECT_EQ(page.selectedPhoto(), 7);
    EXPECT_EQ(page.page(), 0);
    EXPECT_EQ(std::string(page.nameLabel()->caption()), "Field2    (2 of 2)");
    EXPECT_NE(page.previewTexture(), nullptr);
    // A third thumbnail here would be a leftover of the photographic tab, since there are only two
    // 3D landscapes.
    EXPECT_EQ(page.thumbButton(2), nullptr);
    page.unload();
    // Unloading a page that is already unloaded must do no harm.
    page.unload();
}

TEST_F(LandscapePage, WithoutPermissionThePhotographicTabCannotBeClicked)
{
    installFields(1, 1);
    bool photo = false;
    LandscapeSelectScreen page(0, &photo, false);
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    EXPECT_FALSE(page.tabPhotoButton()->isEnabled());
    // The click is really made on the disabled button, so the test covers the handling of input as
    // well as the button's state.
    clickOn(page, *page.tabPhotoButton());
    tick(page, 20);
    EXPECT_EQ(page.currentTab(), LANDSCAPE_TAB_3D);
}

TEST_F(LandscapePage, AStoredIndexIsCheckedAgainstItsOwnList)
{
    installFields(1, 3);
    // Photographic index 2 exists although there is one 3D landscape; 5 does not.
    for (auto [index, kept] : {std::pair{2, 2}, {5, 0}}) {
        bool photo = true;
        LandscapeSelectScreen page(index, &photo, true);
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        tick(page, 20);
        EXPECT_EQ(page.selectedPhoto(), kept);
        EXPECT_EQ(std::string(page.nameLabel()->caption()),
                  "Photo" + std::to_string(kept + 1) + "    (" + std::to_string(kept + 1) + " of 3)");
    }
}

// The hand-over stores the choice; Cancel leaves both settings as they were.
TEST_F(LandscapePage, TheHandOverStoresTheLandscapeAndItsKind)
{
    installFields(2, 2);
    // The page gets the address of the flag that the caller passed in, so OK changes the caller's
    // own variable.
    menuPages.landscape = [](int32_t landscape, bool& photo, bool allowed) {
        return std::make_unique<LandscapeSelectScreen>(landscape, &photo, allowed);
    };
    struct Case {
        SDL_Scancode first;
        int32_t landscape;
        bool photo;
    } cases[] = {
        {SDL_SCANCODE_RIGHT, 1, true},   // photo tab, next, OK
        {SDL_SCANCODE_ESCAPE, 1, false}, // photo tab, then Escape
    };
    for (const Case& c : cases) {
        MenuScreen host;
        ASSERT_EQ(host.load(), 0);
        // The start is the second 3D landscape. The photographic tab begins at 0, so one step
        // right gives 1 again, and the flag is what tells a stored choice from an untouched one.
        int32_t landscape = 1;
        bool photo = false;
        FrameSteps steps(frames);
        steps.steps.push_back([&] {
            // The page is the one running now: find its tab through the hover.
            input->setMousePosition(int(0.15f * SHARED_WIDTH), int(0.275f * SHARED_HEIGHT));
            pressLeft();
        });
        steps.steps.push_back([&] { releaseLeft(); });
        steps.steps.push_back([&] { press(c.first); });
        steps.steps.push_back([&] { release(c.first); });
        steps.steps.push_back([&] { press(SDL_SCANCODE_RETURN); });
        steps.steps.push_back([&] { release(SDL_SCANCODE_RETURN); });
        // Returns when the page has ended, so the queued steps run inside this call.
        host.openLandscapePage(landscape, photo, true);
        EXPECT_EQ(landscape, c.landscape);
        EXPECT_EQ(photo, c.photo);
        releaseLeft();
        // With Escape the page ends before the later steps are reached, so the key may still be
        // down here; releasing everything suits both cases.
        release(c.first);
        release(SDL_SCANCODE_RETURN);
        settle();
    }
}

TEST_F(LandscapePage, DrawsThePreviewPictureAndTheThumbnails)
{
    installFields(1, 1);
    bool photo = false;
    LandscapeSelectScreen page(0, &photo, true);
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    tick(page, 20);
    page.render();
    const std::vector<uint32_t> withPictures = readBackBuffer(*graphics);

    // The same frame without the pictures shows the page's background there.
    UiTexture* preview = page.previewTexture();
    ASSERT_NE(preview, nullptr);
    // Takes the picture off the element but keeps the element, so that the second frame differs
    // from the first only where a picture was drawn.
    page.previewElement()->setElementTexture(nullptr);
    page.previewElement()->setEnabled(true);
    UiTexture* thumb = page.thumbTexture(0);
    ASSERT_NE(thumb, nullptr);
    page.thumbButton(0)->setElementTexture(nullptr);
    page.render();
    const std::vector<uint32_t> without = readBackBuffer(*graphics);
    // Counts the pixels that differ between both frames in a rectangle given as fractions of the
    // screen. The right and lower edges are left out, so x1 = 1.0 stays inside the buffer.
    const auto differing = [&](float x0, float y0, float x1, float y1) {
        int n = 0;
        for (int y = int(y0 * SHARED_HEIGHT); y < int(y1 * SHARED_HEIGHT); ++y)
            for (int x = int(x0 * SHARED_WIDTH); x < int(x1 * SHARED_WIDTH); ++x)
                n += withPictures[size_t(y) * SHARED_WIDTH + size_t(x)] != without[size_t(y) * SHARED_WIDTH + size_t(x)];
        return n;
    };
    const int previewArea = int(0.4f * SHARED_WIDTH * 0.4f * SHARED_HEIGHT);
    // Half the area is enough, because pixels of the picture that happen to match the background
    // do not count as different.
    EXPECT_GT(differing(0.3f, 0.2f, 0.7f, 0.6f), previewArea / 2) << "the preview picture";
    EXPECT_GT(differing(0.205f, 0.7f, 0.29f, 0.813f), 500) << "the first thumbnail";
    // The strip to the right of the preview is the control: a change here would mean that the
    // frames differ for a reason other than the pictures. The page is not ticked between the two
    // renders.
    EXPECT_EQ(differing(0.75f, 0.2f, 1.0f, 0.6f), 0) << "nothing else changes";
}

} // namespace
} // namespace vx::test
