/*
 * Assembles RIFF/WAVE files in memory and puts test files on disk. Calls on the builder append
 * chunks to one byte vector in call order, and bytes() puts the RIFF header before a copy of them,
 * so a builder can be read and then extended. The folder class writes such byte vectors into its
 * own directory, which is deleted with the object.
 */
#pragma once
// Test helper: wave files assembled chunk by chunk in memory.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vx::test {

class WaveBuilder {
public:
    // The "fmt " chunk; extraBytes beyond the 16 PCM bytes (2 for an 18-byte chunk).
    WaveBuilder& format(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes = 0, uint16_t tag = 1)
    {
        std::vector<uint8_t> body;
        put16(body, tag);
        put16(body, channels);
        put32(body, rate);
        // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400.
        put32(body, rate * channels * bits / 8);
        put16(body, uint16_t(channels * bits / 8));
        put16(body, bits);
        // The extra bytes are zero and count towards the chunk's length, so an 18-byte chunk ends
        // in a zero 16-bit field.
        body.resize(body.size() + extraBytes, 0);
        return chunk("fmt ", body);
    }

    // A chunk with its declared length (the body's size unless given) and pad byte.
    WaveBuilder& chunk(const std::string& tag, const std::vector<uint8_t>& body, int64_t declaredLength = -1)
    {
        chunks_.insert(chunks_.end(), tag.begin(), tag.end());
        put32(chunks_, uint32_t(declaredLength < 0 ? body.size() : uint64_t(declaredLength)));
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        // The pad byte depends on the real body, not the declared length, and is not counted: 3
        // bytes are stored as 4 under a length of 3.
        if (body.size() % 2)
            chunks_.push_back(0);
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
        // The RIFF length leaves out its own 8-byte header but counts "WAVE": a lone 16-byte
        // format chunk takes 24 bytes, so 28 is written.
        put32(out, uint32_t(chunks_.size() + 4));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

    static void put16(std::vector<uint8_t>& v, uint16_t x)
    {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    }

private:
    std::vector<uint8_t> chunks_;
};

// A folder of files removed with the fixture.
class TempFolder {
public:
    TempFolder()
    {
        // The process id separates test processes running at once, and the counter separates
        // folders within one process.
        path_ = std::filesystem::temp_directory_path() /
                ("vx-sound-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

} // namespace vx::test
