#include "shell/Language.h"

#include "host/files/Files.h"
#include "shell/Globals.h"

#include <utility>

namespace vx {

LanguageTexts languageTexts;

void LanguageTexts::parse(const uint8_t* data, size_t size)
{
    texts_.clear();
    loaded_ = true;
    bool open = false;
    std::string collected;
    for (size_t i = 0; i < size && texts_.size() < size_t(MAX_LANGUAGE_TEXTS); ++i) {
        uint8_t b = data[i];
        if (b == '"') {
            if (open)
                texts_.push_back(collected);
            open = !open;
            collected.clear();
        } else if (open && collected.size() < MAX_TEXT_LENGTH) {
            collected += char(b);
        }
    }
}

const char* LanguageTexts::text(int n) const { return has(n) ? texts_[size_t(n)].c_str() : ""; }

bool LanguageTexts::has(int n) const { return n >= 0 && size_t(n) < texts_.size(); }

void LanguageTexts::clear()
{
    texts_.clear();
    loaded_ = false;
}

bool loadLanguage(const std::string& name)
{
    // The name becomes part of a path: only a plain file name is accepted.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return false;
    std::optional<std::vector<uint8_t>> bytes;
    {
        ScopedDirectory languages(installPath("languages"));
        if (!languages.ok())
            return false;
        bytes = readPlainFile(name + ".lng");
    }
    if (!bytes)
        return false;
    // A file without a single text would blank every caption: refused like a missing one.
    LanguageTexts parsed;
    parsed.parse(bytes->data(), bytes->size());
    if (parsed.count() == 0)
        return false;
    languageTexts = std::move(parsed);
    return true;
}

} // namespace vx
