/*
 * Resolves content file names against a case-sensitive file system and reads or lists what they
 * name. A name is first checked by isPlainName(), then findPlainName() walks it folder by folder
 * from the current directory, and the open, create and read functions build on the path it
 * returns. Since the lookup starts at the current directory, changeDirectory() and ScopedDirectory
 * change what a name refers to. readBoundedFile() and listDirectory() take a path as it is,
 * without that check.
 */
#include "host/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vx {

namespace {

// Either slash separates, and empty parts are dropped, so "a//b\c" gives a, b and c.
std::vector<std::string> splitComponents(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

unsigned char foldNameCase(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// Comparing the sizes first avoids a walk through names that cannot be equal.
bool namesEqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && compareNamesIgnoringCase(a, b) == 0;
}

int compareNamesIgnoringCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = foldNameCase(a[i]), y = foldNameCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one name is the start of the other, the shorter comes first: "file" before "File10".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return std::string();
    return std::string(buffer);
}

bool changeDirectory(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

ScopedDirectory::ScopedDirectory(const std::string& path) : previous_(currentDirectory())
{
    // Without a known previous directory there would be no way back, so the change is not even
    // tried.
    ok_ = !previous_.empty() && changeDirectory(path);
}

ScopedDirectory::~ScopedDirectory()
{
    if (ok_)
        changeDirectory(previous_);
}

bool isPlainName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // a drive letter
    // The C functions that open files stop at a null byte and would see a shorter name than the
    // one checked.
    if (name.find('\0') != std::string::npos)
        return false;
    std::vector<std::string> parts = splitComponents(name);
    if (parts.empty())
        return false;
    for (const std::string& p : parts)
        if (p == "..")
            return false;
    return true;
}

std::optional<std::string> findPlainName(const std::string& name)
{
    if (!isPlainName(name))
        return std::nullopt;
    std::string path;
    for (const std::string& part : splitComponents(name)) {
        if (part == ".")
            continue;
        std::string folder = path.empty() ? std::string(".") : path;
        std::string exact = path.empty() ? part : path + "/" + part;
        if (exists(exact)) {
            path = exact;
            continue;
        }
        // Several entries may differ only in case. Directory order is arbitrary, so the smallest
        // name in byte order is taken: of "MAP.txt" and "Map.txt", "MAP.txt" wins on each run.
        std::optional<std::string> match;
        for (const DirectoryEntry& e : listDirectory(folder))
            if (namesEqualIgnoringCase(e.name, part) && (!match || e.name < *match))
                match = e.name;
        if (!match)
            return std::nullopt;
        path = path.empty() ? *match : path + "/" + *match;
    }
    // A name made only of "." components passes the check but names no entry.
    if (path.empty())
        return std::nullopt;
    return path;
}

FILE* openPlainFile(const std::string& name, const char* mode)
{
    std::optional<std::string> path = findPlainName(name);
    if (!path)
        return nullptr;
    return std::fopen(path->c_str(), mode);
}

FILE* createPlainFile(const std::string& name, const char* mode)
{
    if (!isPlainName(name))
        return nullptr;
    std::optional<std::string> path = findPlainName(name);
    return std::fopen(path ? path->c_str() : name.c_str(), mode);
}

std::optional<std::vector<uint8_t>> readPlainFile(const std::string& name)
{
    FILE* f = openPlainFile(name, "rb");
    if (!f)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means either the end or an error, and the stream has to be asked before it is
    // closed.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> readBoundedFile(const std::string& path, size_t limit)
{
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    std::vector<uint8_t> bytes;
    // Checking the opened descriptor rather than the path makes sure that the file tested is the
    // one read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
    // The size is only a hint: a file may grow while it is read, and some
    // (those of /proc) report none.
    while (ok) {
        uint8_t chunk[65536];
        // One byte past the limit tells a file that is too long.
        const size_t left = limit - bytes.size();
        // With a limit of 10 and 10 bytes held, left is 0 and one byte is asked for. Getting none
        // means the file fits; getting one makes 11 and ends the loop with ok false. The loop goes
        // on only while bytes.size() is within the limit, so the subtraction above cannot wrap.
        ssize_t n = ::read(fd, chunk, left < sizeof chunk ? left + 1 : sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        ok = bytes.size() <= limit;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::vector<DirectoryEntry> listDirectory(const std::string& path)
{
    std::vector<DirectoryEntry> entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return entries;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry e;
        e.name = name;
        struct stat st{};
        // Entry names are relative to the listed folder, so stat needs the folder in front.
        std::string full = path + "/" + name;
        // Links count as what they point to, as a user sees them.
        e.isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return entries;
}

} // namespace vx
