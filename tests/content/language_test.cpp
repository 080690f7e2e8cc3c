// The shipped language files, read with a reader of their own format: every
// double-quoted run of bytes is the next text.

#include "shell/Globals.h"
#include "shell/Language.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct QuotedText {
    std::string text;
    long commentNumber = -1; // the last number written before the opening quote
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<QuotedText> readTexts(const std::string& bytes, bool& unclosed) {
    std::vector<QuotedText> texts;
    unclosed = false;
    std::string outside;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '"') {
            outside += bytes[i++];
            continue;
        }
        std::size_t end = bytes.find('"', i + 1);
        if (end == std::string::npos) {
            unclosed = true;
            break;
        }
        QuotedText t;
        t.text = bytes.substr(i + 1, end - i - 1);
        // The number in front of a text is a comment for translators.
        std::size_t last = outside.find_last_of("0123456789");
        if (last != std::string::npos) {
            std::size_t first = last;
            while (first > 0 && std::isdigit(static_cast<unsigned char>(outside[first - 1])))
                --first;
            t.commentNumber = std::stol(outside.substr(first, last - first + 1));
        }
        texts.push_back(t);
        outside.clear();
        i = end + 1;
    }
    return texts;
}

// Every number a screen, message or start-up step reads.
std::set<int> usedTextNumbers() {
    std::set<int> used;
    auto range = [&](int a, int b) {
        for (int n = a; n <= b; ++n)
            used.insert(n);
    };
    range(0, 45);      // title, main menu help, graphics page, buttons
    range(47, 86);     // credits, sound, failures, wind, landscape and aircraft pages, pause title
    range(88, 97);     // thumb captions, pause menu help
    range(100, 234);   // controllers, calibration, wizard, keys, messages, start-up failures
    range(239, 250);   // pause failure, first use, keys page options, wizard brand, photo resolution
    range(331, 335);   // flight status texts
    range(345, 362);   // views, zoom, speed, warnings, browser failure
    range(364, 366);   // missing controller, engine kill, spare action
    return used;
}

// Texts shown in a message page or box, which may run over several lines;
// every other text is a caption of one line.
const std::set<int> kMessageTexts = {106, 153, 158, 160, 162, 164, 166, 168, 217, 218, 219, 220, 221, 222, 223,
    224, 225, 231, 232, 233, 240, 249, 364};

bool isCp1252(unsigned char c) {
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

class LanguageFile : public ::testing::Test {
protected:
    void load(const std::string& name) {
        bytes = readAll(std::string(VOLANTRIX_CONTENT_DIR) + "/languages/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        texts = readTexts(bytes, unclosed);
    }
    std::string bytes;
    std::vector<QuotedText> texts;
    bool unclosed = false;
};

TEST_F(LanguageFile, EveryNumberTheProgramReadsHasText) {
    load("English.lng");
    EXPECT_FALSE(unclosed);
    ASSERT_GE(texts.size(), 367u);
    EXPECT_LE(texts.size(), 400u) << "texts after the 400th are never read";
    for (int n : usedTextNumbers()) {
        ASSERT_LT(static_cast<std::size_t>(n), texts.size());
        EXPECT_FALSE(texts[n].text.empty()) << "text " << n;
    }
    EXPECT_EQ(texts[0].text, "Volantrix");
}

TEST_F(LanguageFile, CommentNumbersMatchPositions) {
    // A text dropped or added while editing shifts every later number.
    load("English.lng");
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(texts[i].commentNumber, static_cast<long>(i)) << "text \"" << texts[i].text << "\"";
}

TEST_F(LanguageFile, TextsFitTheReaderAndTheScreen) {
    load("English.lng");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i].text;
        EXPECT_LE(t.size(), 1023u) << "text " << i;
        for (unsigned char c : t) {
            EXPECT_TRUE(isCp1252(c)) << "text " << i << " byte " << int(c);
            EXPECT_TRUE(c >= 32 || c == '\n') << "text " << i << " control byte " << int(c);
        }
        if (!kMessageTexts.count(static_cast<int>(i)))
            EXPECT_EQ(t.find('\n'), std::string::npos) << "caption text " << i << " spans lines";
        else
            for (std::size_t start = 0; start <= t.size();) {
                std::size_t end = std::min(t.find('\n', start), t.size());
                EXPECT_LE(end - start, 60u) << "a line of message " << i << " is too wide for its panel";
                start = end + 1;
            }
    }
}

TEST_F(LanguageFile, SetupProgramTexts) {
    load("English_setup.txt");
    EXPECT_FALSE(unclosed);
    ASSERT_GE(texts.size(), 9u);
    EXPECT_LE(texts.size(), 20u);
    for (int n = 0; n <= 8; ++n) {
        EXPECT_FALSE(texts[n].text.empty()) << "setup text " << n;
        EXPECT_EQ(texts[n].commentNumber, n);
        for (unsigned char c : texts[n].text)
            EXPECT_TRUE(isCp1252(c));
    }
}

TEST_F(LanguageFile, TheProgramReadsTheSameTexts) {
    load("English.lng");
    std::string saved = vx::installDir;
    vx::installDir = VOLANTRIX_CONTENT_DIR;
    ASSERT_TRUE(vx::loadLanguage("English"));
    vx::installDir = saved;
    ASSERT_EQ(vx::languageTexts.count(), static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::string(vx::text(static_cast<int>(i))), texts[i].text) << "text " << i;
    vx::languageTexts.clear();
}

TEST(LanguageReader, FollowsTheFileFormat) {
    // The reader above must agree with the program's rules, or the tests
    // above prove nothing: quotes delimit, line breaks belong to the text,
    // an unclosed last text is dropped.
    bool unclosed = false;
    auto t = readTexts("0 \"A\" junk 1 \"B\r\nC\"\n2 \"\" 3 \"open", unclosed);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "A");
    EXPECT_EQ(t[1].text, "B\r\nC");
    EXPECT_EQ(t[1].commentNumber, 1);
    EXPECT_EQ(t[2].text, "");
    EXPECT_TRUE(unclosed);
}

} // namespace
