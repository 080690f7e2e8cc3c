/*
 * Holds keys with typed values in memory and keeps them in a REGEDIT4 text file. load reads the
 * file, parse joins continued lines and fills the keys, and indexes of case-folded names lead to
 * positions in the vectors. save formats all keys and replaces the file in one rename. A damaged
 * file is copied aside by keepAsBad before anything can overwrite it, and writable_ bars save when
 * the file could not be read or kept. registryStore creates and loads the process-wide store at
 * its first use.
 */
#include "host/registry/RegistryStore.h"

#include "host/files/ByteOrder.h"
#include "host/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vx {

namespace {

// ---- Parsing --------------------------------------------------------------

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted string starting at text[pos] == '"'; on success pos is past the
// closing quote. Escapes: \\ and \".
bool parseQuoted(const std::string& text, size_t& pos, std::string& out)
{
    // pos is checked against the size first, so a caller may pass a position at the end of the
    // text.
    if (pos >= text.size() || text[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= text.size())
                return false;
            char e = text[pos++];
            if (e != '\\' && e != '"')
                return false;
            out += e;
        } else {
            out += c;
        }
    }
    // The text ended before a closing quote; out then holds what was read so far.
    return false;
}

// Reads pairs of hex digits separated by commas, with blanks allowed around each pair. An empty
// list is valid and gives no bytes, but a comma at the end is refused because a pair must follow
// it. "0a, ff" gives 10 and 255.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipBlanks();
    if (i == text.size())
        return true;
    for (;;) {
        skipBlanks();
        if (i + 2 > text.size())
            return false;
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(uint8_t(hi * 16 + lo));
        i += 2;
        skipBlanks();
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

// The start of the text after '=' picks the type. On false, value may already hold a type or some
// of the bytes, so the caller has to drop it.
bool parseValueData(const std::string& rhs, RegistryValue& value)
{
    if (!rhs.empty() && rhs[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!parseQuoted(rhs, pos, s))
            return false;
        if (rhs.find_first_not_of(" \t", pos) != std::string::npos)
            return false;
        value.type = REGISTRY_STRING;
        value.data.assign(s.begin(), s.end());
        // The stored data includes the terminating zero that the quoted form leaves out: "ab"
        // becomes three bytes.
        value.data.push_back(0);
        return true;
    }
    if (rhs.compare(0, 6, "dword:") == 0) {
        std::string digits = rhs.substr(6);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
            digits.pop_back();
        // Exactly eight digits are asked for, so v cannot overflow 32 bits; "dword:0000001f" gives
        // 31.
        if (digits.size() != 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + uint32_t(d);
        }
        value.type = REGISTRY_DWORD;
        value.data.assign(4, 0);
        writeLe32(value.data.data(), v);
        return true;
    }
    if (rhs.compare(0, 4, "hex:") == 0) {
        value.type = REGISTRY_BINARY;
        return parseHexBytes(rhs.substr(4), value.data);
    }
    if (rhs.compare(0, 4, "hex(") == 0) {
        size_t close = rhs.find("):", 4);
        // The digits of the type run from index 4 up to close, so a close of at most 12 allows
        // eight digits, which fit 32 bits. In "hex(2):" close is 5.
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = hexDigit(rhs[i]);
            if (d < 0)
                return false;
            type = type * 16 + uint32_t(d);
        }
        value.type = type;
        return parseHexBytes(rhs.substr(close + 2), value.data);
    }
    return false;
}

struct LogicalLine {
    std::string text;
    size_t number; // of its first physical line, from 1
};

// Physical lines joined where a hex list continues with a trailing backslash.
// A continuation line that begins like a line of its own (a value, a key, a
// comment) means the list was cut short: the list keeps its backslash, so
// that it stays malformed, and that line is read for itself.
std::vector<LogicalLine> logicalLines(const std::string& text)
{
    std::vector<LogicalLine> lines;
    std::string current;
    size_t currentNumber = 1;
    bool continuing = false;
    size_t start = 0, number = 0;
    // The end itself is still a valid start, so a text that ends in a line break gives one more,
    // empty line, and the loop leaves through the break below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (continuing) {
            size_t first = line.find_first_not_of(" \t");
            // The indent of a continuation line is dropped, so the joined list reads as if it had
            // been written on one line.
            line = first == std::string::npos ? std::string() : line.substr(first);
            if (!line.empty() && (line[0] == '"' || line[0] == '[' || line[0] == ';')) {
                lines.push_back({current + '\\', currentNumber});
                current.clear();
            }
        }
        // Nothing is carried over, so a new logical line starts here; while a list is being
        // joined, the number of its first line stays.
        if (current.empty())
            currentNumber = number;
        current += line;
        // The test looks at the joined text, because the later lines of a list do not hold "=hex"
        // themselves. On a line without it, a final backslash is ordinary text.
        continuing = !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
        if (continuing)
            current.pop_back();
        else {
            lines.push_back({current, currentNumber});
            current.clear();
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The text ended in the middle of a list. The backslash is put back so that parseHexBytes
    // refuses the line instead of taking a shortened value.
    if (continuing)
        lines.push_back({current + '\\', currentNumber});
    return lines;
}

// ---- Formatting -----------------------------------------------------------

std::string quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        // Escapes just the two characters that parseQuoted unescapes, so a quoted text reads back
        // unchanged.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string hexList(const std::vector<uint8_t>& data)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        // The comma goes before each byte but the first, since parseHexBytes refuses one at the
        // end.
        if (i)
            out += ',';
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 15];
    }
    return out;
}

// A string value can be written in quotes when it ends in its one zero and
// holds no line break.
bool isPlainString(const std::vector<uint8_t>& data)
{
    if (data.empty() || data.back() != 0)
        return false;
    // The last byte is left out of the search, as it is the terminating zero. A zero further in or
    // a line break sends the value to the hex form, which can hold any byte.
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r')
            return false;
    return true;
}

// Uses a short form only where parseValueData gives back the same type and bytes. A string without
// its zero, or a dword that is not four bytes long, goes out as hex(type): and loses nothing.
std::string formatValue(const RegistryValue& v)
{
    std::string out = quote(v.name) + "=";
    if (v.type == REGISTRY_STRING && isPlainString(v.data)) {
        out += quote(std::string(v.data.begin(), v.data.end() - 1));
    } else if (v.type == REGISTRY_DWORD && v.data.size() == 4) {
        const uint32_t d = readLe32(v.data.data());
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
        out += buffer;
    } else if (v.type == REGISTRY_BINARY) {
        out += "hex:" + hexList(v.data);
    } else {
        // Large enough for the longest case: "hex(", eight digits, "):" and the zero make 15.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer + hexList(v.data);
    }
    return out;
}

// ---- File helpers ---------------------------------------------------------

std::string foldedName(const std::string& name)
{
    // The folded copy serves as an index key only; the stored path or name keeps its spelling.
    std::string folded(name);
    for (char& c : folded)
        c = char(foldNameCase(c));
    return folded;
}

std::string systemError(int error) { return std::strerror(error); }

constexpr const char* NOT_REGULAR = "it is not a regular file";
constexpr const char* READ_ONLY = "it is read-only";

// No one may write it: the user's way of saying that it is to be kept.
bool isReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

enum class ReadResult { OK, MISSING, FAILED };

// Only a regular file is read: opening a FIFO waits for a writer for ever,
// and a device is no file of ours, so neither is opened at all. `readOnly`
// tells whether the file read is read-only.
ReadResult readWholeFile(const std::string& path, std::string& out, std::string& error, bool* readOnly = nullptr)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = systemError(errno);
        // Only a name that does not exist counts as missing. Any other error, such as a folder
        // that may not be searched, is a failure, so that load does not start afresh over a file
        // that is there.
        return errno == ENOENT ? ReadResult::MISSING : ReadResult::FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        error = NOT_REGULAR;
        return ReadResult::FAILED;
    }
    // Non-blocking, and checked again, in case the name was replaced meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return ReadResult::FAILED;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = NOT_REGULAR;
        ::close(fd);
        return ReadResult::FAILED;
    }
    if (readOnly)
        *readOnly = isReadOnly(st);
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = systemError(errno);
            ::close(fd);
            return ReadResult::FAILED;
        }
        if (n == 0)
            break;
        // Appends without clearing first, so out has to come in empty. After a failure it may hold
        // the part already read, which load throws away.
        out.append(chunk, size_t(n));
    }
    ::close(fd);
    return ReadResult::OK;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

void makeParentFolders(const std::string& path)
{
    // Starts at 1 to pass over a leading slash; "/a/b/c" makes /a and then /a/b. The results are
    // not looked at: an existing folder is the usual case, and a real failure shows when the
    // temporary file is created.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

// The file a chain of links ends at (the path itself when it is no link); a
// relative link target is taken from the link's own folder. Empty (with
// ELOOP in errno) when the chain does not end.
std::string followLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name that does not exist also ends the walk, so a link to a file not yet there gives
        // the path at which save will create it.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // The size is the length of the link's target, but some file systems report 0, hence the
        // 255. With the spare byte, a completely filled buffer shows that the target may have been
        // cut short.
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return current;
        std::string next(target.data(), size_t(n));
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    errno = ELOOP;
    return std::string();
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    // write may take only part of the text, so it goes on from what is done.
    while (done < text.size()) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        // Without progress the loop would not end; errno is set because the caller builds its
        // message from it.
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

// Writes `text` to a new file beside the target and renames it over the
// target in one step. On failure the target is untouched, the temporary file
// is gone and `error` says why.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    // A rename over a link would replace the link itself, so the file it leads to is the one
    // replaced, and the temporary file goes into that file's folder.
    const std::string target = followLinks(path);
    if (target.empty()) {
        error = systemError(errno);
        return false;
    }
    makeParentFolders(target);
    // Only a regular file is replaced: a rename over a device node or a FIFO
    // would put a file in its place.
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || isReadOnly(existing))) {
        error = S_ISREG(existing.st_mode) ? READ_ONLY : NOT_REGULAR;
        return false;
    }

    // A name of its own, so that two programs saving at once never share one.
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        // O_EXCL fails on a name that is taken, perhaps left by an earlier process with the same
        // pid, and the next counter value is tried. Any other error would come back on each
        // attempt, so it ends the loop.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    auto fail = [&] {
        // The message is taken first, since close and unlink may change errno.
        error = systemError(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // The new file takes over the permission bits of the one it replaces; otherwise each save
    // would set them back to the default.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail();
    // The data has to reach the disk before the rename, or a crash could leave the name on an
    // empty or partial file.
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        return fail();
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        error = systemError(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = systemError(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    int dfd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is passed over, because the new file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// `entry` is "<name>.tmp.<pid>.<n>", as a save of `name` calls its temporary file.
bool isTemporaryName(const std::string& entry, const std::string& name, pid_t& pid)
{
    const std::string prefix = name + ".tmp.";
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t i = prefix.size();
    auto number = [&](long& value) {
        const size_t first = i;
        value = 0;
        // At most nine digits are taken, so the value fits a pid. A longer number leaves a digit
        // where the dot or the end is expected, and the name is refused.
        for (; i < entry.size() && i - first < 9 && entry[i] >= '0' && entry[i] <= '9'; ++i)
            value = value * 10 + (entry[i] - '0');
        return i > first;
    };
    long p = 0, n = 0;
    // The i++ steps over the dot before the second number is read, and the name must end right
    // after it. A pid of 0 is refused because kill would take it for the whole process group. For
    // "settings.reg", "settings.reg.tmp.123.0" gives 123.
    if (!number(p) || i >= entry.size() || entry[i++] != '.' || !number(n) || i != entry.size() || p <= 0)
        return false;
    pid = pid_t(p);
    return true;
}

// A save of `path` killed part-way leaves its temporary file beside the file
// the path leads to. A process that still runs may be inside its save, so only
// the files of processes that ended go.
void removeStaleTemporaryFiles(const std::string& path)
{
    const std::string target = followLinks(path);
    if (target.empty())
        return;
    const std::string folder = folderOf(target);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = target.substr(target.rfind('/') + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (!isTemporaryName(entry->d_name, name, pid))
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. An error other than
        // ESRCH, such as a process of another user, means that it does, so its file stays.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const std::string file = folder + "/" + entry->d_name;
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(dir);
}

std::unique_ptr<RegistryStore> processStore;

} // namespace

// The strict form: a single malformed line makes it false, although keys then still holds the good
// ones.
bool RegistryStore::parse(const std::string& text, std::vector<RegistryKeyData>& keys)
{
    std::vector<size_t> skipped;
    return parse(text, keys, skipped) && skipped.empty();
}

// False only when the REGEDIT4 line is missing, and keys is then empty. Malformed lines do not
// stop the reading; their numbers go into skipped, so a caller has to look at both.
bool RegistryStore::parse(const std::string& text, std::vector<RegistryKeyData>& keys, std::vector<size_t>& skipped)
{
    keys.clear();
    skipped.clear();
    // An editor may have put a UTF-8 byte-order mark in front.
    static const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    const bool marked = text.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0;
    const std::vector<LogicalLine> lines = logicalLines(marked ? text.substr(BYTE_ORDER_MARK.size()) : text);
    size_t i = 0;
    while (i < lines.size() && lines[i].text.find_first_not_of(" \t") == std::string::npos)
        ++i;
    // Only blank lines may come before the header, and it must match exactly; even a blank after
    // it is refused.
    if (i == lines.size() || lines[i].text != "REGEDIT4")
        return false;
    constexpr size_t NO_KEY = size_t(-1);
    size_t current = NO_KEY;
    std::unordered_map<std::string, size_t> keyIndex;
    // Runs parallel to keys, with one map of value names for each key, so the two have to grow
    // together.
    std::vector<std::unordered_map<std::string, size_t>> valueIndex;
    // False for a malformed line.
    auto take = [&](const std::string& line) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';')
            return true;
        if (line[first] == '[') {
            // Until the next good key line, values have no key to go to.
            current = NO_KEY;
            // The last bracket closes the line, so a path may hold ']' itself. An empty path and
            // text after the bracket are refused.
            size_t close = line.rfind(']');
            if (close == std::string::npos || close <= first + 1 || line.find_first_not_of(" \t", close + 1) != std::string::npos)
                return false;
            std::string path = line.substr(first + 1, close - first - 1);
            // In this format "[-path]" asks for a key to be deleted. It is refused here, and since
            // current is already reset, the values below it are skipped as well.
            if (path[0] == '-')
                return false;
            // A key that appears again continues the first one, which keeps its place and
            // spelling. The size passed in is the index that a new key is about to get.
            auto [found, added] = keyIndex.try_emplace(foldedName(path), keys.size());
            if (added) {
                keys.push_back(RegistryKeyData{path, {}});
                valueIndex.emplace_back();
            }
            current = found->second;
            return true;
        }
        if (current == NO_KEY || line[first] != '"')
            return false;
        size_t pos = first;
        RegistryValue value;
        if (!parseQuoted(line, pos, value.name))
            return false;
        if (pos >= line.size() || line[pos] != '=')
            return false;
        if (!parseValueData(line.substr(pos + 1), value))
            return false;
        std::vector<RegistryValue>& values = keys[current].values;
        // For a repeated name the later type and data win, while the position and spelling of the
        // first stay.
        auto [found, added] = valueIndex[current].try_emplace(foldedName(value.name), values.size());
        if (added) {
            values.push_back(std::move(value));
        } else {
            values[found->second].type = value.type;
            values[found->second].data = std::move(value.data);
        }
        return true;
    };
    // The first ++i steps over the header line.
    for (++i; i < lines.size(); ++i)
        if (!take(lines[i].text))
            skipped.push_back(lines[i].number);
    return true;
}

std::string RegistryStore::format(const std::vector<RegistryKeyData>& keys)
{
    std::string out = "REGEDIT4\n";
    for (const RegistryKeyData& k : keys) {
        // A key without values still gets its line, so it exists again after the next load.
        out += "\n[" + k.path + "]\n";
        for (const RegistryValue& v : k.values)
            out += formatValue(v) + "\n";
    }
    return out;
}

void RegistryStore::clear()
{
    keys_.clear();
    keyIndex_.clear();
    valueIndex_.clear();
    dirty_ = false;
}

// Needed whenever keys_ is replaced as a whole. The indexes hold positions, not pointers, so they
// stay right when the vectors grow and move.
void RegistryStore::rebuildIndex()
{
    keyIndex_.clear();
    valueIndex_.assign(keys_.size(), NameIndex());
    for (size_t k = 0; k < keys_.size(); ++k) {
        keyIndex_.emplace(foldedName(keys_[k].path), k);
        for (size_t v = 0; v < keys_[k].values.size(); ++v)
            valueIndex_[k].emplace(foldedName(keys_[k].values[v].name), v);
    }
}

// False does not mean that the store is empty: after PARTIAL the good lines are in use. A missing
// file counts as success, and the first save creates it.
bool RegistryStore::load(const std::string& path)
{
    filePath_ = path;
    clear();
    loadedText_.clear();
    skippedLines_.clear();
    lastError_.clear();
    writable_ = true;
    readOnly_ = false;
    keptAsBad_ = false;
    // Both paths are written through writeFileAtomically, so a killed save can have left temporary
    // files beside either.
    removeStaleTemporaryFiles(path);
    removeStaleTemporaryFiles(badCopyPath());
    switch (readWholeFile(path, loadedText_, lastError_, &readOnly_)) {
    case ReadResult::MISSING:
        fileState_ = RegistryFile::MISSING;
        lastError_.clear();
        return true;
    case ReadResult::FAILED:
        fileState_ = RegistryFile::UNREADABLE;
        // The content of the file is unknown, so saving is barred rather than replacing it.
        writable_ = false;
        loadedText_.clear();
        return false;
    case ReadResult::OK:
        break;
    }
    // A read-only file is loaded like any other, but save will refuse to replace it.
    writable_ = !readOnly_;
    std::vector<RegistryKeyData> parsed;
    if (!parse(loadedText_, parsed, skippedLines_)) {
        fileState_ = RegistryFile::CORRUPT;
        skippedLines_.clear();
        keepAsBad();
        return false;
    }
    keys_ = std::move(parsed);
    rebuildIndex();
    if (!skippedLines_.empty()) {
        fileState_ = RegistryFile::PARTIAL;
        // The next save writes only the lines that were understood, so the whole file is copied
        // aside while its text is still at hand.
        keepAsBad();
        return false;
    }
    fileState_ = RegistryFile::READ;
    return true;
}

// Fills the store from a text alone and leaves the file path as it is. The old keys go before the
// parse, so a text that is refused leaves the store empty.
bool RegistryStore::loadText(const std::string& text)
{
    std::vector<RegistryKeyData> parsed;
    clear();
    if (!parse(text, parsed))
        return false;
    keys_ = std::move(parsed);
    rebuildIndex();
    return true;
}

std::string RegistryStore::badCopyPath(int age) const
{
    // Age 0 is the newest copy and has no suffix; age 1 ends in ".1".
    return age == 0 ? badCopyPath() : badCopyPath() + "." + std::to_string(age);
}

bool RegistryStore::keepAsBad()
{
    if (filePath_.empty())
        return false;
    // One copy is enough for each load, which resets the flag.
    if (keptAsBad_)
        return true;
    // A file left as it was (read-only, say) is met again at every start:
    // once kept, it must not push the earlier copies out.
    std::string newest, error;
    if (readWholeFile(badCopyPath(), newest, error) == ReadResult::OK && newest == loadedText_) {
        keptAsBad_ = true;
        return true;
    }
    // Moves the oldest first, so that no copy overwrites one still to be moved. With a count of 3,
    // ".1" replaces ".2" and then the newest becomes ".1". A gap in the row gives ENOENT and is
    // passed over.
    for (int age = BAD_COPY_COUNT - 1; age > 0; --age) {
        if (::rename(badCopyPath(age - 1).c_str(), badCopyPath(age).c_str()) != 0 && errno != ENOENT) {
            lastError_ = systemError(errno);
            writable_ = false;
            return false;
        }
    }
    if (!writeFileAtomically(badCopyPath(), loadedText_, error)) {
        lastError_ = error;
        // The file on disk is now the only one with the unread lines, so save must not replace it.
        writable_ = false;
        return false;
    }
    keptAsBad_ = true;
    return true;
}

bool RegistryStore::save()
{
    if (filePath_.empty())
        return false;
    if (!writable_) {
        lastError_ = readOnly_ ? READ_ONLY : "the file there could not be read or kept, so it is not replaced";
        return false;
    }
    std::string error;
    if (!writeFileAtomically(filePath_, format(keys_), error)) {
        lastError_ = error;
        return false;
    }
    // Reached only after the file was replaced; after a failure dirty_ stays set and the next
    // flush tries again.
    dirty_ = false;
    return true;
}

// True also when there was nothing to write or saves are held; in the held case dirty_ stays set
// for a later flush.
bool RegistryStore::flush() { return savesHeld_ || !dirty_ || save(); }

// The pointer leads into keys_, so it goes stale when createKey makes the vector grow or a load
// replaces it.
const RegistryKeyData* RegistryStore::findKey(const std::string& path) const
{
    auto found = keyIndex_.find(foldedName(path));
    return found == keyIndex_.end() ? nullptr : &keys_[found->second];
}

RegistryKeyData* RegistryStore::findKey(const std::string& path)
{
    // Casting const away is allowed because this overload is called on a store that is not const.
    return const_cast<RegistryKeyData*>(static_cast<const RegistryStore*>(this)->findKey(path));
}

void RegistryStore::createKey(const std::string& path)
{
    // The index entry and both vectors have to be extended together. An existing key keeps its
    // values and its spelling.
    if (keyIndex_.try_emplace(foldedName(path), keys_.size()).second) {
        keys_.push_back(RegistryKeyData{path, {}});
        valueIndex_.emplace_back();
    }
}

// The key has to exist already; a missing one gives false and nothing changes.
bool RegistryStore::setValue(const std::string& keyPath, const std::string& name, uint32_t type, const uint8_t* data, size_t size)
{
    auto key = keyIndex_.find(foldedName(keyPath));
    if (key == keyIndex_.end())
        return false;
    std::vector<RegistryValue>& values = keys_[key->second].values;
    // Copied before anything is changed, so data may point into the very value that is being
    // replaced.
    std::vector<uint8_t> bytes(data, data + size);
    dirty_ = true;
    auto [found, added] = valueIndex_[key->second].try_emplace(foldedName(name), values.size());
    if (added) {
        values.push_back(RegistryValue{name, type, std::move(bytes)});
    } else {
        values[found->second].type = type;
        values[found->second].data = std::move(bytes);
    }
    return true;
}

const RegistryValue* RegistryStore::findValue(const std::string& keyPath, const std::string& name) const
{
    auto key = keyIndex_.find(foldedName(keyPath));
    if (key == keyIndex_.end())
        return nullptr;
    const NameIndex& index = valueIndex_[key->second];
    auto found = index.find(foldedName(name));
    return found == index.end() ? nullptr : &keys_[key->second].values[found->second];
}

RegistryRead RegistryStore::readValue(const std::string& keyPath, const std::string& name, uint8_t* target, size_t size) const
{
    const RegistryValue* v = findValue(keyPath, name);
    if (!v)
        return RegistryRead::NOT_FOUND;
    // Nothing is copied when the target is too small. The zero of a string counts, so "ab" needs a
    // size of 3.
    if (v->data.size() > size)
        return RegistryRead::MORE_DATA;
    // memcpy must not be given a null pointer even for zero bytes, and the data of an empty vector
    // may be null.
    if (!v->data.empty())
        std::memcpy(target, v->data.data(), v->data.size());
    return RegistryRead::OK;
}

// The first variable that is usable decides, and an empty one counts as unset. XDG_CONFIG_HOME has
// to be an absolute path: "/cfg" gives /cfg/volantrix/settings.reg. Without HOME the path starts
// at the current folder.
std::string settingsFilePath()
{
    if (const char* p = std::getenv("VOLANTRIX_SETTINGS"); p && *p)
        return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::string(x) + "/volantrix/settings.reg";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/volantrix/settings.reg";
}

RegistryStore& registryStore()
{
    if (!processStore) {
        processStore = std::make_unique<RegistryStore>();
        // The result is not looked at, since the store can be used after a failed load too, with
        // the good lines or empty.
        processStore->load(settingsFilePath());
    }
    return *processStore;
}

// References from registryStore end here; its next call builds a new store from the file.
void resetRegistryStore() { processStore.reset(); }

} // namespace vx
