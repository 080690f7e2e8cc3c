/*
 * Checks how the program lists its models, landscapes and languages and how it corrects saved
 * choices that no longer fit those lists. The fixture builds a small content tree in a temporary
 * folder and points installDir at it; loadContentLists then fills the global name lists and
 * adjusts the Settings passed in. The lists, installDir and the current directory are
 * process-wide, so the fixture puts them back after each test.
 */
#include "host/files/Files.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(ContentLists, SortingTable)
{
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"b", "A", "c"}, {"A", "b", "c"}},
        {{"b", "B", "a"}, {"a", "B", "b"}}, // equal without case: byte order
        {{"Zed", "alpha_2", "Alpha", "alpha1"}, {"Alpha", "alpha1", "alpha_2", "Zed"}},
        {{"_x", "Y", "[z"}, {"[z", "_x", "Y"}}, // '[' and '_' sort before letters once letters are lower case
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.in;
        sortNames(names);
        EXPECT_EQ(names, c.out);
    }
    // The result is an index. Case is ignored, but the whole name must match, so "Alph" does not
    // find "Alpha".
    EXPECT_EQ(findString({"Alpha", "beta"}, "BETA"), 1);
    EXPECT_EQ(findString({"Alpha"}, "Alph"), -1);
    EXPECT_EQ(findString({}, "x"), -1);
}

class ContentFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vx_content_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Two of these are traps: .hidden must not become a model, and folder.lng matches the
        // language pattern but is a directory. c.v2 must keep its dot.
        for (const char* d : {"models/b", "models/A", "models/c.v2", "models/.hidden", "landscapes/3d/Field",
                              "landscapes/3d/Airfield", "landscapes/photo/Park", "languages/folder.lng"})
            fs::create_directories(dir / d);
        for (const char* f : {"languages/English.lng", "languages/de.old.lng", "languages/Notes.txt", "models/file.txt",
                              "languages/Francais.LNG"})
            std::ofstream(dir / f) << "\"x\"";
        saved = installDir;
        installDir = dir.string();
        before = currentDirectory();
    }
    void TearDown() override
    {
        // Loading leaves the current directory inside the temporary tree, so the test steps out
        // before that tree is deleted.
        changeDirectory(before);
        installDir = saved;
        releaseContentLists();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string saved, before;
    std::vector<int> pages;
    std::function<void(int)> page = [this](int n) { pages.push_back(n); };
};

TEST_F(ContentFolder, BuildsSortedListsAndChecksChoices)
{
    Settings s;
    // There are three models, so 47 falls back to 0 while index 2 stays. Landscape 1 is valid
    // among the two 3D ones but not in the photographic list of one, so just the second pilot
    // setup is reset.
    s.singlePilot.aircraft = 47;
    s.twoPilot.aircraft2 = 2;
    s.singlePilot.landscape = 1;
    s.twoPilot.landscape = 1;
    s.twoPilot.photo = true; // only one photographic landscape
    s.general.language = "gone";
    ASSERT_EQ(loadContentLists(s, page), 0);
    EXPECT_TRUE(pages.empty());
    EXPECT_EQ(modelNames, (std::vector<std::string>{"A", "b", "c.v2"}));
    EXPECT_EQ(landscape3dNames, (std::vector<std::string>{"Airfield", "Field"}));
    EXPECT_EQ(landscapePhotoNames, (std::vector<std::string>{"Park"}));
    EXPECT_EQ(languageNames, (std::vector<std::string>{"de.old", "English", "Francais"}));
    EXPECT_EQ(s.singlePilot.aircraft, 0);
    EXPECT_EQ(s.twoPilot.aircraft2, 2);
    EXPECT_EQ(s.singlePilot.landscape, 1);
    EXPECT_EQ(s.twoPilot.landscape, 0);
    EXPECT_EQ(s.general.language, "de.old");
    EXPECT_EQ(s.general.languageIndex, 0);
    // The canonical form is needed because the temporary path may contain symbolic links.
    EXPECT_EQ(currentDirectory(), fs::canonical(dir).string());

    // Matching ignores case and finds index 1, but the setting keeps its own spelling.
    s.general.language = "ENGLISH";
    chooseLanguage(s);
    EXPECT_EQ(s.general.languageIndex, 1);
    EXPECT_EQ(s.general.language, "ENGLISH");
}

TEST_F(ContentFolder, EachKindOfLandscapeIsCheckedAgainstItsOwnList)
{
    // Two 3D landscapes and four photographic ones.
    for (const char* d : {"landscapes/photo/Quay", "landscapes/photo/Ridge", "landscapes/photo/Shore"})
        fs::create_directories(dir / d);
    // Index 2 shows which list was used: it is kept among four photographic landscapes and reset
    // among two 3D ones. Index 4 is one past the end, and a negative index also becomes 0.
    struct Case {
        int landscape;
        bool photo;
        int kept;
    } cases[] = {{3, true, 3}, {2, true, 2}, {4, true, 0}, {2, false, 0}, {1, false, 1}, {-1, true, 0}};
    for (const Case& c : cases) {
        Settings s;
        s.singlePilot.landscape = s.twoPilot.landscape = c.landscape;
        s.singlePilot.photo = s.twoPilot.photo = c.photo;
        ASSERT_EQ(loadContentLists(s, page), 0);
        EXPECT_EQ(s.singlePilot.landscape, c.kept) << c.landscape << (c.photo ? " photo" : " 3D");
        EXPECT_EQ(s.twoPilot.landscape, c.kept) << c.landscape << (c.photo ? " photo" : " 3D");
        releaseContentLists();
    }
}

TEST_F(ContentFolder, EmptyFoldersEndWithTheirTexts)
{
    const struct {
        const char* folder;
        int text;
    } cases[] = {{"models", 217}, {"landscapes/3d", 218}, {"landscapes/photo", 219}, {"languages", 220}};
    for (const auto& c : cases) {
        // The real folder waits beside the tree, not in it, so the scan cannot see it and a rename
        // brings it back.
        fs::path keep = dir.string() + ".keep";
        fs::rename(dir / c.folder, keep);
        fs::create_directories(dir / c.folder);
        std::ofstream(dir / c.folder / "only-a-file.lnk") << "x";
        pages.clear();
        Settings s;
        EXPECT_EQ(uint32_t(loadContentLists(s, page)), 0x8876086Cu) << c.folder;
        EXPECT_EQ(pages, std::vector<int>{c.text});
        fs::remove_all(dir / c.folder);
        // A missing folder must give the same status as one without usable entries.
        EXPECT_EQ(uint32_t(loadContentLists(s, page)), 0x8876086Cu) << c.folder << " missing";
        fs::rename(keep, dir / c.folder);
    }
    pages.clear();
    Settings s;
    // With all four folders back, loading succeeds again.
    EXPECT_EQ(loadContentLists(s, page), 0);
}

TEST_F(ContentFolder, FileHelpersOnTheCurrentDirectory)
{
    ASSERT_TRUE(changeDirectory((dir / "languages").string()));
    // English.lng, de.old.lng and Francais.LNG count, so the suffix ignores case; the directory
    // folder.lng does not. "*.*" adds Notes.txt.
    EXPECT_EQ(countFiles("*.lng"), 3);
    EXPECT_EQ(countFiles("*.*"), 4);
    std::vector<std::string> kept = listFiles("*.txt", true);
    EXPECT_EQ(kept, std::vector<std::string>{"Notes.txt"});
    EXPECT_EQ(countSubdirectories(), 1);
    ASSERT_TRUE(changeDirectory((dir / "models").string()));
    EXPECT_EQ(countSubdirectories(), 3);
    changeDirectory(dir.string());
}

} // namespace
} // namespace vx
