#pragma once
// Current directory, directory listing and opening of plain names. Content
// files name other files by plain relative names written on a system whose
// file names ignore case, so names are looked up without regard to case.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vx {

std::string currentDirectory();
bool changeDirectory(const std::string& path);

// Changes the current directory for its lifetime and returns to the previous
// one afterwards; ok() is false when the change failed (nothing changed).
class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& path);
    ~ScopedDirectory();
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// Names compared as the file system of the content's origin compares them:
// ASCII letters without regard to case, every other byte as it is.
unsigned char foldNameCase(char c);
bool namesEqualIgnoringCase(const std::string& a, const std::string& b);
// Case-insensitive order (letters compared as lower case); names equal
// without case compare equal.
int compareNamesIgnoringCase(const std::string& a, const std::string& b);

// A relative name without "..": components separated by '/' or '\'. Absolute
// paths, empty names and ".." components are refused.
bool isPlainName(const std::string& name);

// The path of the existing entry `name` (relative to the current directory),
// each component matched without regard to case; an exact match wins over a
// case-insensitive one. Empty when refused or not found.
std::optional<std::string> findPlainName(const std::string& name);

// Opens `name` for reading (fopen mode such as "rb"). A name that is not
// plain is refused (null).
FILE* openPlainFile(const std::string& name, const char* mode);
// Opens `name` for writing, reusing an existing entry whose name differs only
// in case, else creating it under the given spelling.
FILE* createPlainFile(const std::string& name, const char* mode);

// The whole file `name`, or empty when refused or unreadable.
std::optional<std::vector<uint8_t>> readPlainFile(const std::string& name);

// The whole file at `path` when it is a regular file of at most `limit`
// bytes; empty when it is missing or unreadable, when it is no regular file
// (a FIFO or a device may never end, or block at open) and when it holds or
// grows to more than `limit` bytes. Never reads more than `limit` + 1 bytes.
std::optional<std::vector<uint8_t>> readBoundedFile(const std::string& path, size_t limit);

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
};

// The entries of `path` in directory order, "." and ".." excluded. Empty
// when the folder cannot be read.
std::vector<DirectoryEntry> listDirectory(const std::string& path = ".");

} // namespace vx
