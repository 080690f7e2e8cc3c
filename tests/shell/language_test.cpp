/*
 * Checks the parser for quoted texts and the loading of a language file by name. The parser takes
 * what stands between each pair of quotes, in file order, and ignores the rest; a text's number is
 * its position. Loading goes through the globals installDir and languageTexts, which the folder
 * fixture points at a temporary directory and clears afterwards.
 */
#include "host/files/Files.h"
#include "shell/Globals.h"
#include "shell/Language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vx {
namespace {

namespace fs = std::filesystem;

// The length is passed separately, so zero bytes inside the file reach the parser.
LanguageTexts parsed(const std::string& bytes)
{
    LanguageTexts t;
    t.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return t;
}

// The numbers stand outside the quotes and are skipped; they only make the content readable.
std::string quotedTexts(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::to_string(i) + " \"t" + std::to_string(i) + "\"\r\n";
    return s;
}

TEST(Language, ParserTable)
{
    // A text without a closing quote is dropped. Three quotes followed by x and a quote give an
    // empty text and then x. The last row needs explicit lengths, because its zero byte would
    // otherwise end the literal.
    const struct {
        std::string file;
        std::vector<std::string> texts;
    } cases[] = {
        {"\"A\" junk 12 \r\n; \"B\"", {"A", "B"}},
        {"\"line one\r\nline two\"", {"line one\r\nline two"}},
        {"\"A\" \"unclosed", {"A"}},
        {"\"\"\"x\"", {"", "x"}},
        {"no quotes at all", {}},
        {"", {}},
        {std::string("\"\xe9t\xe9\" \"a\0b\"", 12), {"\xe9t\xe9", std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        LanguageTexts t = parsed(c.file);
        ASSERT_EQ(t.count(), int(c.texts.size())) << c.file;
        // text() returns a C string, so a text holding a zero byte can be compared only up to that
        // byte. The expected text is cut at the same place.
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(std::string(t.text(int(i)), std::char_traits<char>::length(t.text(int(i)))),
                      c.texts[i].substr(0, c.texts[i].find('\0')));
    }
}

TEST(Language, AtMostFourHundredTexts)
{
    // The surplus is ignored without losing the first 400, so the last valid number is 399.
    LanguageTexts t = parsed(quotedTexts(450));
    EXPECT_EQ(t.count(), MAX_LANGUAGE_TEXTS);
    EXPECT_STREQ(t.text(0), "t0");
    EXPECT_STREQ(t.text(399), "t399");
    EXPECT_STREQ(t.text(400), "");
    EXPECT_FALSE(t.has(400));
}

TEST(Language, LongTextIsCutAndTheNextTextStillFollows)
{
    // The parser must read on to the closing quote after the cut. If it stopped at the limit, the
    // quotes would pair up wrongly and the second text would be lost.
    LanguageTexts t = parsed("\"" + std::string(2000, 'x') + "\" \"next\"");
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(std::string(t.text(0)), std::string(MAX_TEXT_LENGTH, 'x'));
    EXPECT_STREQ(t.text(1), "next");
}

TEST(Language, MissingTextsAreEmpty)
{
    // A missing text reads as an empty string and not as null, so it can be used without a check.
    LanguageTexts t = parsed("\"only\"");
    EXPECT_STREQ(t.text(1), "");
    EXPECT_STREQ(t.text(-1), "");
    EXPECT_STREQ(t.text(100000), "");
}

class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart, and the removal
        // clears what an earlier run left.
        dir = fs::temp_directory_path() / ("vx_language_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "languages");
        std::ofstream(dir / "languages" / "English.lng") << "\"Volantrix\" \"one\"";
        // Lies outside the languages folder, where only a name with a parent directory in it could
        // reach it.
        std::ofstream(dir / "secret.lng") << "\"stolen\"";
        saved = installDir;
        installDir = dir.string();
        before = currentDirectory();
    }
    void TearDown() override
    {
        installDir = saved;
        // The table is global, so the texts loaded here would otherwise remain for later tests.
        languageTexts.clear();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string saved, before;
};

TEST_F(LanguageFolder, LoadsByNameAndKeepsTheTableOnFailure)
{
    // The file is named English.lng, so the name is matched without regard to case.
    ASSERT_TRUE(loadLanguage("english"));
    EXPECT_STREQ(text(0), "Volantrix");
    EXPECT_EQ(currentDirectory(), before);
    // Covers a file that does not exist and names that lead out of the folder or below it, with
    // either kind of slash.
    for (const char* bad : {"Missing", "../secret", "", "sub/English", "..\\secret"})
        EXPECT_FALSE(loadLanguage(bad)) << bad;
    // The texts of the successful load are still there, so a failed load must not clear the table
    // first.
    EXPECT_STREQ(text(1), "one");
    EXPECT_EQ(currentDirectory(), before);
}

} // namespace
} // namespace vx
