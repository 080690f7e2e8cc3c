/*
 * Checks a settings store that keeps registry keys and values in a REGEDIT4 text file. Text goes
 * through parse into a list of keys and through format back into text; the store wraps this with
 * load, setValue, readValue and flush or save. parse has a strict form that refuses a text with a
 * bad line, and a tolerant one that skips such lines and reports their numbers. Tests that touch
 * the disk share a fixture with a directory of its own, and damaged files must survive there as
 * copies beside the original.
 */
#include "host/registry/RegistryStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(RegistryStore, ParsesEveryValueForm)
{
    const std::string text =
        "REGEDIT4\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
        "\"Text\"=\"quote \\\" and \\\\ backslash\"\r\n"
        "\"Number\"=dword:0000000a\r\n"
        "\"Bytes\"=hex:01,ff,\\\r\n"
        "  80\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Typed\"=hex(7):41,00,00\r\n"
        "[hkey_local_machine\\software\\TEST]\r\n"
        "\"number\"=dword:FFFFFFFF\r\n";
    std::vector<RegistryKeyData> keys;
    ASSERT_TRUE(RegistryStore::parse(text, keys));
    ASSERT_EQ(keys.size(), 1u); // the second section names the same key
    // Key and value names match without regard to case, so the later "number" overwrites "Number"
    // in its place and the count stays five.
    const std::vector<RegistryValue>& v = keys[0].values;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].type, REGISTRY_STRING);
    // The stored string ends in a NUL that the file text does not show.
    EXPECT_EQ(std::string(v[0].data.begin(), v[0].data.end()), std::string("quote \" and \\ backslash") + '\0');
    EXPECT_EQ(v[1].name, "Number"); // keeps the case it was first written with
    // The later dword wins over 0000000a, and its four bytes are stored as the data.
    EXPECT_EQ(v[1].data, (std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}));
    // The comma and backslash carry the list on to the next line, whose 80 becomes the third byte.
    EXPECT_EQ(v[2].data, (std::vector<uint8_t>{0x01, 0xff, 0x80}));
    EXPECT_TRUE(v[3].data.empty());
    // The number in the brackets of hex(7) is the value type.
    EXPECT_EQ(v[4].type, 7u);
    // Formatting and parsing again gives the same store.
    std::vector<RegistryKeyData> again;
    ASSERT_TRUE(RegistryStore::parse(RegistryStore::format(keys), again));
    EXPECT_EQ(RegistryStore::format(again), RegistryStore::format(keys));
}

TEST(RegistryStore, RejectsMalformedFiles)
{
    // Each text breaks a single rule, such as a value before any key, a dword with three digits
    // instead of eight, a digit outside hexadecimal, or a key line without its closing bracket.
    const char* bad[] = {
        "",
        "REGEDIT5\n",
        "REGEDIT4\n\"Orphan\"=dword:00000001\n",
        "REGEDIT4\n[K]\n\"Short\"=dword:001\n",
        "REGEDIT4\n[K]\n\"Hex\"=hex:0g\n",
        "REGEDIT4\n[K]\n\"Unclosed=\"x\"\n",
        "REGEDIT4\n[K]\n\"Escape\"=\"\\n\"\n",
        "REGEDIT4\n[K\n",
        "REGEDIT4\n[K]\n\"Name\"\n",
        "REGEDIT4\n[K]\nnoise\n",
        "REGEDIT4\n[-K]\n",
    };
    for (const char* text : bad) {
        std::vector<RegistryKeyData> keys;
        EXPECT_FALSE(RegistryStore::parse(text, keys)) << text;
    }
}

// A malformed line loses itself and nothing else; what is lost is named by
// its line number in the file.
TEST(RegistryStore, TolerantParseSkipsOnlyMalformedLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<size_t> skipped;
        std::vector<std::string> kept; // "key/value" of every value parsed, in order
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBFREGEDIT4\r\n[K]\r\n\"A\"=dword:00000001\r\n", {}, {"K/A"}},
        {"a number cut short", "REGEDIT4\n[K]\n\"A\"=dword:1\n\"B\"=\"b\"\n", {3}, {"K/B"}},
        {"values before any key", "REGEDIT4\n\"A\"=dword:00000001\n[K]\n\"B\"=hex:02\n", {2}, {"K/B"}},
        {"a malformed key line takes its values along",
         "REGEDIT4\n[K]\n\"A\"=hex:01\n[L\n\"B\"=hex:02\n\n[M]\n\"C\"=hex:03\n", {4, 5}, {"K/A", "M/C"}},
        {"a removal is no key", "REGEDIT4\n[-K]\n\"A\"=hex:01\n[M]\n\"C\"=hex:03\n", {2, 3}, {"M/C"}},
        {"lines after a continued list count as in the file",
         "REGEDIT4\n[K]\n\"A\"=hex:01,\\\n  02,\\\n  03\nnoise\n\"B\"=hex:zz\n\"C\"=hex:04\n", {6, 7}, {"K/A", "K/C"}},
        {"a list cut short before the next value",
         "REGEDIT4\n[K]\n\"A\"=hex:01,\\\n\"B\"=dword:00000002\n", {3}, {"K/B"}},
        {"a list cut short at the end", "REGEDIT4\n[K]\n\"B\"=hex:01\n\"A\"=hex:01,02\\", {4}, {"K/B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RegistryKeyData> keys;
        std::vector<size_t> skipped;
        ASSERT_TRUE(RegistryStore::parse(c.text, keys, skipped));
        EXPECT_EQ(skipped, c.skipped);
        std::vector<std::string> kept;
        for (const RegistryKeyData& k : keys)
            for (const RegistryValue& v : k.values)
                kept.push_back(k.path + "/" + v.name);
        EXPECT_EQ(kept, c.kept);
        std::vector<RegistryKeyData> strict;
        // The strict form accepts exactly those cases in which the tolerant one skipped nothing,
        // the byte-order mark included.
        EXPECT_EQ(RegistryStore::parse(c.text, strict), c.skipped.empty());
    }
    std::vector<RegistryKeyData> keys;
    std::vector<size_t> skipped;
    EXPECT_FALSE(RegistryStore::parse("[K]\n\"A\"=hex:01\n", keys, skipped)) << "no header: not a settings file";
    EXPECT_FALSE(RegistryStore::parse("\xEF\xBB\xBF", keys, skipped));
}

TEST(RegistryStore, StringsThatCannotBeQuotedRoundTripAsHex)
{
    RegistryStore store;
    store.createKey("K");
    // A newline inside quotes would split the value over two file lines, so this string has to be
    // written as bytes.
    const uint8_t lines[] = {'a', '\n', 'b', 0};
    // There is no closing NUL here; the quoted form would add one on reading and turn two bytes
    // into three.
    const uint8_t unterminated[] = {'x', 'y'};
    store.setValue("K", "Lines", REGISTRY_STRING, lines, sizeof lines);
    store.setValue("K", "Raw", REGISTRY_STRING, unterminated, sizeof unterminated);
    // Two bytes cannot fill the eight digits of a dword, yet the type must come back along with
    // the data.
    store.setValue("K", "Odd dword", REGISTRY_DWORD, unterminated, sizeof unterminated);
    std::vector<RegistryKeyData> back;
    ASSERT_TRUE(RegistryStore::parse(RegistryStore::format(store.keys()), back));
    ASSERT_EQ(back[0].values.size(), 3u);
    EXPECT_EQ(back[0].values[0].data, std::vector<uint8_t>(lines, lines + 4));
    EXPECT_EQ(back[0].values[1].data, std::vector<uint8_t>(unterminated, unterminated + 2));
    EXPECT_EQ(back[0].values[2].type, uint32_t(REGISTRY_DWORD));
}

TEST(RegistryStore, ReadsCopyStoredBytesAsTheRegistryDoes)
{
    RegistryStore store;
    store.createKey("K");
    const uint8_t two[] = {7, 8};
    store.setValue("K", "Two", REGISTRY_BINARY, two, 2);
    // Filled with ones so that bytes the store must not touch can be told from copied ones.
    uint8_t target[4] = {1, 1, 1, 1};
    EXPECT_EQ(store.readValue("K", "Missing", target, 4), RegistryRead::NOT_FOUND);
    EXPECT_EQ(store.readValue("Other", "Two", target, 4), RegistryRead::NOT_FOUND);
    // One byte of room for a value of two: the call reports MORE_DATA and copies nothing, not even
    // the part that would fit.
    EXPECT_EQ(store.readValue("K", "two", target, 1), RegistryRead::MORE_DATA);
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(store.readValue("k", "TWO", target, 4), RegistryRead::OK);
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(target[1], 8);
    EXPECT_EQ(target[2], 1);
    // Setting a value does not create its key; createKey has to come first.
    EXPECT_FALSE(store.setValue("Nowhere", "x", REGISTRY_BINARY, two, 2));
}

// Gives each test a settings path that does not exist yet, and clears the environment and the
// process-wide store afterwards so that no test sees another's path.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vx_registry_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // "sub" is not created here, so the first save has to make the folder itself.
        file = dir / "sub" / "settings.reg";
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        ::unsetenv("VOLANTRIX_SETTINGS");
        ::unsetenv("XDG_CONFIG_HOME");
        resetRegistryStore();
    }
    // A file that cannot be opened reads as an empty string, so comparisons with expected text
    // fail instead of throwing.
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir, file;
};

TEST_F(RegistryFile, SaveWritesAtomicallyAndOnlyWhenChanged)
{
    RegistryStore store;
    EXPECT_TRUE(store.load(file.string())); // missing file: empty store
    store.createKey("K");
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(fs::exists(file)); // a new key alone writes nothing
    const uint8_t b = 1;
    store.setValue("K", "B", REGISTRY_BINARY, &b, 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(read(file), "REGEDIT4\n\n[K]\n\"B\"=hex:01\n");
    // The temporary file beside the target must be gone once the save is done.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_FALSE(store.dirty());

    RegistryStore again;
    EXPECT_TRUE(again.load(file.string()));
    ASSERT_NE(again.findValue("K", "b"), nullptr);
}

TEST_F(RegistryFile, CorruptFileIsKeptBesideAsBad)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "garbage\n";
    RegistryStore store;
    EXPECT_FALSE(store.load(file.string()));
    EXPECT_TRUE(store.keys().empty());
    EXPECT_EQ(read(file.string() + ".bad"), "garbage\n");
    // The damaged file is copied, not moved, so the original is still at its path after the load.
    EXPECT_EQ(read(file), "garbage\n");
}

TEST_F(RegistryFile, DamagedLinesLoseOnlyThemselvesAndTheFileIsKept)
{
    fs::create_directories(file.parent_path());
    const std::string text = "REGEDIT4\n[K]\n\"Good\"=dword:00000007\n\"Cut\"=dword:0000\n";
    std::ofstream(file) << text;
    RegistryStore store;
    EXPECT_FALSE(store.load(file.string()));
    // The vx:: is needed: inside this test the plain name RegistryFile means the fixture class,
    // not the type that holds PARTIAL.
    EXPECT_EQ(store.fileState(), vx::RegistryFile::PARTIAL);
    EXPECT_EQ(store.skippedLines(), std::vector<size_t>{4});
    EXPECT_TRUE(store.badCopyKept());
    ASSERT_NE(store.findValue("K", "Good"), nullptr);
    EXPECT_EQ(read(file.string() + ".bad"), text);
    EXPECT_TRUE(store.writable());
}

// Every damaged file met is kept, up to a bound; one left as it was is kept once.
TEST_F(RegistryFile, EarlierBadCopiesMoveOnAndTheOldestDropsOut)
{
    fs::create_directories(file.parent_path());
    // Two more files than copies allowed, so that damaged 0 and damaged 1 have to drop out.
    const int files = RegistryStore::BAD_COPY_COUNT + 2;
    auto damaged = [](int n) { return "damaged " + std::to_string(n) + "\n"; };
    RegistryStore store;
    for (int n = 0; n < files; ++n) {
        std::ofstream(file) << damaged(n);
        // The second load meets the same content and must not push a second copy of it down the
        // row.
        for (int again = 0; again < 2; ++again)
            EXPECT_FALSE(store.load(file.string()));
    }
    // Age 0 is the newest copy. With a bound of N the files run from 0 to N + 1, so age 0 holds N
    // + 1 and the last age, N - 1, holds 2.
    for (int age = 0; age < RegistryStore::BAD_COPY_COUNT; ++age)
        EXPECT_EQ(read(store.badCopyPath(age)), damaged(files - 1 - age)) << age;
    EXPECT_FALSE(fs::exists(store.badCopyPath(RegistryStore::BAD_COPY_COUNT)));
    EXPECT_EQ(store.badCopyPath(1), file.string() + ".bad.1");
}

// What appears at the path while the program runs is checked again at the save.
TEST_F(RegistryFile, SaveReplacesOnlyARegularFileThatMayBeWritten)
{
    fs::create_directories(file.parent_path());
    RegistryStore store;
    // The path is still empty at this point, so the load succeeds and whatever stands there later
    // is news to the store.
    ASSERT_TRUE(store.load(file.string()));
    store.createKey("K");
    const uint8_t b = 1;
    store.setValue("K", "B", REGISTRY_BINARY, &b, 1);

    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink(pipe, file);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(store.lastError(), "it is not a regular file");
    // Renaming a new file over the path would have replaced the link, so both the link and its
    // target are checked.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_fifo(pipe));

    fs::remove(file);
    std::ofstream(file) << "kept";
    // A rename needs write permission on the folder, not on the file, so the file's mode has to be
    // looked at before replacing it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(store.lastError(), "it is read-only");
    EXPECT_EQ(read(file), "kept");
    // A single entry means that the refused saves left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RegistryFile, ProcessStoreFollowsTheEnvironment)
{
    ::setenv("VOLANTRIX_SETTINGS", file.string().c_str(), 1);
    EXPECT_EQ(settingsFilePath(), file.string());
    // Drops the store so that the next registryStore call takes its path from the environment as
    // it is now.
    resetRegistryStore();
    EXPECT_EQ(registryStore().filePath(), file.string());
    ::unsetenv("VOLANTRIX_SETTINGS");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settingsFilePath(), "/cfg/volantrix/settings.reg");
}

} // namespace
} // namespace vx
