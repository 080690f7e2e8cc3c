/*
 * Checks which names count as plain, how they are found without regard to case, and how
 * directories are entered and listed. The fixture builds a small tree, and the lookup test makes
 * it current through ScopedDirectory, because plain names are resolved against the current
 * directory.
 */
#include "host/files/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vx {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the removal clears what an interrupted run
        // with the same id left behind.
        dir = fs::temp_directory_path() / ("vx_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Models" / "Trainer");
        std::ofstream(dir / "Models" / "Trainer" / "Trainer.ZQM") << "model";
        std::ofstream(dir / "readme.txt") << "text";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FilesTest, PlainNamesTable)
{
    // Either slash separates parts. A name is refused when it is empty, starts at a root or drive,
    // or has ".." as a whole part; "..." is an ordinary name.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"a.txt", true},     {"sub/a.txt", true},   {"sub\\a.txt", true}, {"./a", true},        {"", false},
        {"/etc/passwd", false}, {"\\x", false},      {"..", false},        {"a/../b", false},    {"a\\..\\b", false},
        {"C:\\x", false},    {"...", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlainName(c.name), c.plain) << c.name;
}

TEST_F(FilesTest, LooksUpNamesWithoutRegardToCase)
{
    ScopedDirectory in(dir.string());
    ASSERT_TRUE(in.ok());
    // The result has the spelling found on disk, joined with forward slashes.
    EXPECT_EQ(findPlainName("models\\trainer\\trainer.zqm"), "Models/Trainer/Trainer.ZQM");
    EXPECT_EQ(findPlainName("README.TXT"), "readme.txt");
    EXPECT_FALSE(findPlainName("missing.txt"));
    EXPECT_FALSE(findPlainName("../readme.txt"));
    auto bytes = readPlainFile("MODELS/TRAINER/trainer.zqm");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "model");
    EXPECT_EQ(openPlainFile("/etc/hostname", "rb"), nullptr);
    // Creating under another case must overwrite the existing readme.txt, not add a second file
    // beside it.
    FILE* f = createPlainFile("README.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    // Closing flushes the text, which the read below depends on.
    std::fclose(f);
    EXPECT_FALSE(fs::exists(dir / "README.TXT"));
    auto rewritten = readPlainFile("readme.txt");
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(std::string(rewritten->begin(), rewritten->end()), "new");
    EXPECT_EQ(createPlainFile("../escape.txt", "wb"), nullptr);
}

TEST_F(FilesTest, ScopedDirectoryReturnsAndListsEntries)
{
    std::string before = currentDirectory();
    {
        ScopedDirectory in((dir / "Models").string());
        ASSERT_TRUE(in.ok());
        std::vector<DirectoryEntry> entries = listDirectory();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "Trainer");
        EXPECT_TRUE(entries[0].isDirectory);
        // A failed change must leave the directory alone. This object is destroyed before the
        // outer one, and the check after the block shows that both left the starting directory
        // restored.
        ScopedDirectory missing("no-such-folder");
        EXPECT_FALSE(missing.ok());
    }
    EXPECT_EQ(currentDirectory(), before);
    std::vector<DirectoryEntry> top = listDirectory(dir.string());
    // The entries are Models and readme.txt, so "." and ".." are not listed.
    EXPECT_EQ(top.size(), 2u);
    EXPECT_TRUE(listDirectory((dir / "none").string()).empty());
}

} // namespace
} // namespace vx
