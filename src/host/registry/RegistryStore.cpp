#include "host/registry/RegistryStore.h"

#include "host/files/ByteOrder.h"
#include "host/files/Files.h"

#include <fcntl.h>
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
    return false;
}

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
        value.data.push_back(0);
        return true;
    }
    if (rhs.compare(0, 6, "dword:") == 0) {
        std::string digits = rhs.substr(6);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
            digits.pop_back();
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

// Physical lines joined where a hex list continues with a trailing backslash.
std::vector<std::string> logicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    bool continuing = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (continuing) {
            size_t first = line.find_first_not_of(" \t");
            line = first == std::string::npos ? std::string() : line.substr(first);
        }
        current += line;
        continuing = !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
        if (continuing)
            current.pop_back();
        else {
            lines.push_back(current);
            current.clear();
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// ---- Formatting -----------------------------------------------------------

std::string quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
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
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r')
            return false;
    return true;
}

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
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer + hexList(v.data);
    }
    return out;
}

// ---- File helpers ---------------------------------------------------------

bool readWholeFile(const std::string& path, std::string& out, bool& missing)
{
    missing = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        missing = errno == ENOENT;
        return false;
    }
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void makeParentFolders(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

bool writeFileAtomically(const std::string& path, const std::string& text)
{
    makeParentFolders(path);
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += size_t(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::unique_ptr<RegistryStore> processStore;

} // namespace

bool RegistryStore::parse(const std::string& text, std::vector<RegistryKeyData>& keys)
{
    keys.clear();
    std::vector<std::string> lines = logicalLines(text);
    size_t i = 0;
    // Anything before the header (a byte-order mark, blank lines) is not ours.
    while (i < lines.size() && lines[i].find_first_not_of(" \t") == std::string::npos)
        ++i;
    if (i == lines.size() || lines[i] != "REGEDIT4")
        return false;
    RegistryKeyData* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';')
            continue;
        if (line[first] == '[') {
            size_t close = line.rfind(']');
            if (close == std::string::npos || close <= first + 1 || line.find_first_not_of(" \t", close + 1) != std::string::npos)
                return false;
            std::string path = line.substr(first + 1, close - first - 1);
            if (path[0] == '-')
                return false;
            current = nullptr;
            for (RegistryKeyData& k : keys)
                if (namesEqualIgnoringCase(k.path, path))
                    current = &k;
            if (!current) {
                keys.push_back(RegistryKeyData{path, {}});
                current = &keys.back();
            }
            continue;
        }
        if (!current || line[first] != '"')
            return false;
        size_t pos = first;
        RegistryValue value;
        if (!parseQuoted(line, pos, value.name))
            return false;
        if (pos >= line.size() || line[pos] != '=')
            return false;
        if (!parseValueData(line.substr(pos + 1), value))
            return false;
        bool replaced = false;
        for (RegistryValue& v : current->values)
            if (namesEqualIgnoringCase(v.name, value.name)) {
                v.type = value.type;
                v.data = std::move(value.data);
                replaced = true;
                break;
            }
        if (!replaced)
            current->values.push_back(std::move(value));
    }
    return true;
}

std::string RegistryStore::format(const std::vector<RegistryKeyData>& keys)
{
    std::string out = "REGEDIT4\n";
    for (const RegistryKeyData& k : keys) {
        out += "\n[" + k.path + "]\n";
        for (const RegistryValue& v : k.values)
            out += formatValue(v) + "\n";
    }
    return out;
}

bool RegistryStore::load(const std::string& path)
{
    filePath_ = path;
    keys_.clear();
    dirty_ = false;
    std::string text;
    bool missing = false;
    if (!readWholeFile(path, text, missing))
        return missing;
    if (!loadText(text)) {
        writeFileAtomically(path + ".bad", text);
        return false;
    }
    return true;
}

bool RegistryStore::loadText(const std::string& text)
{
    std::vector<RegistryKeyData> parsed;
    keys_.clear();
    dirty_ = false;
    if (!parse(text, parsed))
        return false;
    keys_ = std::move(parsed);
    return true;
}

bool RegistryStore::save()
{
    if (filePath_.empty())
        return false;
    if (!writeFileAtomically(filePath_, format(keys_)))
        return false;
    dirty_ = false;
    return true;
}

bool RegistryStore::flush() { return !dirty_ || save(); }

const RegistryKeyData* RegistryStore::findKey(const std::string& path) const
{
    for (const RegistryKeyData& k : keys_)
        if (namesEqualIgnoringCase(k.path, path))
            return &k;
    return nullptr;
}

RegistryKeyData* RegistryStore::findKey(const std::string& path)
{
    return const_cast<RegistryKeyData*>(static_cast<const RegistryStore*>(this)->findKey(path));
}

void RegistryStore::createKey(const std::string& path)
{
    if (!findKey(path))
        keys_.push_back(RegistryKeyData{path, {}});
}

bool RegistryStore::setValue(const std::string& keyPath, const std::string& name, uint32_t type, const uint8_t* data, size_t size)
{
    RegistryKeyData* key = findKey(keyPath);
    if (!key)
        return false;
    std::vector<uint8_t> bytes(data, data + size);
    dirty_ = true;
    for (RegistryValue& v : key->values)
        if (namesEqualIgnoringCase(v.name, name)) {
            v.type = type;
            v.data = std::move(bytes);
            return true;
        }
    key->values.push_back(RegistryValue{name, type, std::move(bytes)});
    return true;
}

const RegistryValue* RegistryStore::findValue(const std::string& keyPath, const std::string& name) const
{
    const RegistryKeyData* key = findKey(keyPath);
    if (!key)
        return nullptr;
    for (const RegistryValue& v : key->values)
        if (namesEqualIgnoringCase(v.name, name))
            return &v;
    return nullptr;
}

RegistryRead RegistryStore::readValue(const std::string& keyPath, const std::string& name, uint8_t* target, size_t size) const
{
    const RegistryValue* v = findValue(keyPath, name);
    if (!v)
        return RegistryRead::NOT_FOUND;
    if (v->data.size() > size)
        return RegistryRead::MORE_DATA;
    if (!v->data.empty())
        std::memcpy(target, v->data.data(), v->data.size());
    return RegistryRead::OK;
}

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
        processStore->load(settingsFilePath());
    }
    return *processStore;
}

void resetRegistryStore() { processStore.reset(); }

} // namespace vx
