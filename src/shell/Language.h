#pragma once
// The numbered texts the simulator shows, read from languages/<name>.lng: a
// byte stream in which each text stands between two double quotes (no
// escapes); bytes outside quotes are ignored. Text 0 is the program's title.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

inline constexpr int MAX_LANGUAGE_TEXTS = 400;
inline constexpr size_t MAX_TEXT_LENGTH = 1023; // longer texts are cut here

class LanguageTexts {
public:
    // Replaces the table with the texts of a language file's bytes.
    void parse(const uint8_t* data, size_t size);
    // Text n, or "" when the file did not reach it.
    const char* text(int n) const;
    bool has(int n) const;
    // Texts stored (the file's closed texts, at most 400).
    int count() const { return int(texts_.size()); }
    bool loaded() const { return loaded_; }
    void clear();

private:
    std::vector<std::string> texts_;
    bool loaded_ = false;
};

extern LanguageTexts languageTexts;

// Reads languages/<name>.lng below installDir into languageTexts. False (and
// the table in use kept) when the name is not a plain file name, the file
// cannot be read or it holds no text.
bool loadLanguage(const std::string& name);

// Text n of the loaded language, "" when missing.
inline const char* text(int n) { return languageTexts.text(n); }

} // namespace vx
