#pragma once
// A scratch folder of the test's own, removed with the object: made under the
// system's temporary folder with a name no other process or test can hold.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vx::test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem = "vx-scratch")
    {
        std::string name = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (mkdtemp(name.data()))
            path_ = name;
        else
            ADD_FAILURE() << "no scratch folder under " << std::filesystem::temp_directory_path();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace vx::test
