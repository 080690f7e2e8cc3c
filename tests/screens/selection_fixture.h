#pragma once
// The selection pages over an installation folder of the test's own: the
// shipped pictures, texts and fonts, and model and landscape folders that
// are the shipped ones under further names (links to their files, the
// files named after the folder renamed with it), so tabs and pages can be
// filled with real content.

#include "page_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

class FrameSteps;

class SelectionTest : public PageTest {
public:
    // One click over an element of the running page, then the release.
    void click(FrameSteps& s, const std::function<ScreenElement*()>& element);
    // One key down, then up.
    void key(FrameSteps& s, SDL_Scancode code);

protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("vx_selection_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* folder : {"pics", "languages", "fonts", "sounds", "help"})
            fs::create_directory_symlink(content() / folder, root / folder);
        for (const char* folder : {"models", "landscapes/3d", "landscapes/photo"})
            fs::create_directories(root / folder);
        savedModels = modelNames;
        saved3d = landscape3dNames;
        savedPhoto = landscapePhotoNames;
        installDir = root.string();
        ASSERT_TRUE(changeDirectory(installDir));
    }
    void TearDown() override
    {
        modelNames = savedModels;
        landscape3dNames = saved3d;
        landscapePhotoNames = savedPhoto;
        installDir = VOLANTRIX_CONTENT_DIR;
        changeDirectory(installDir);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        PageTest::TearDown();
    }

    static std::filesystem::path content() { return VOLANTRIX_CONTENT_DIR; }

    // `kind` is "models", "landscapes/3d" or "landscapes/photo"; the shipped
    // folder `from` appears as `as`.
    void install(const std::string& kind, const std::string& from, const std::string& as)
    {
        namespace fs = std::filesystem;
        const fs::path source = content() / kind / from, target = root / kind / as;
        fs::create_directories(target);
        for (const fs::directory_entry& e : fs::directory_iterator(source)) {
            std::string name = e.path().filename().string();
            if (name.rfind(from, 0) == 0)
                name = as + name.substr(from.size());
            fs::create_symlink(e.path(), target / name);
        }
    }

    // The folders of each kind, sorted as the program lists them; a kind
    // with none gets the shipped one, as start-up needs one of each.
    void listInstalled()
    {
        namespace fs = std::filesystem;
        for (const auto& [kind, shipped] : {std::pair{"models", "Trainer"}, {"landscapes/3d", "Ridgefield"},
                                            {"landscapes/photo", "Ridgefield"}})
            if (fs::is_empty(root / kind))
                install(kind, shipped, shipped);
        ASSERT_EQ(loadContentLists(settings, nullptr), 0);
    }

    std::filesystem::path root;
    std::vector<std::string> savedModels, saved3d, savedPhoto;
};

// A run of a page driven frame by frame: each present runs the next step.
class FrameSteps {
public:
    explicit FrameSteps(ScriptedFrames& frames) : frames_(frames)
    {
        frames_.presents = 0;
        frames_.script = [this](int frame) {
            if (size_t(frame - 1) < steps.size())
                steps[size_t(frame - 1)]();
        };
    }
    ~FrameSteps() { frames_.script = nullptr; }
    std::vector<std::function<void()>> steps;

private:
    ScriptedFrames& frames_;
};

inline void SelectionTest::click(FrameSteps& s, const std::function<ScreenElement*()>& element)
{
    s.steps.push_back([this, element] {
        if (ScreenElement* e = element())
            mouseOver(*e);
        pressLeft();
    });
    s.steps.push_back([this] { releaseLeft(); });
}

inline void SelectionTest::key(FrameSteps& s, SDL_Scancode code)
{
    s.steps.push_back([this, code] { press(code); });
    s.steps.push_back([this, code] { release(code); });
}

} // namespace vx::test
