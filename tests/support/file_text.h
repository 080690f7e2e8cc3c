#pragma once
// Whole files as bytes, for tests that compare a file before and after.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vx::test {

// The file's bytes; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace vx::test
