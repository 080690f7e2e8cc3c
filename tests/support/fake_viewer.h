#pragma once
// A stand-in for the desktop's opener of web pages and help files.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vx::test {

// An "xdg-open" first on PATH that writes its first argument into a file and
// then exits with its status (0 unless told otherwise: a viewer took it).
class FakeViewer {
public:
    FakeViewer()
    {
        dir_ = std::filesystem::temp_directory_path() / ("vx_viewer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        record_ = dir_ / "opened";
        exitWith(0);
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + savedPath_).c_str(), 1);
    }
    ~FakeViewer()
    {
        ::setenv("PATH", savedPath_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    // xdg-open's status when no viewer takes the target is non-zero.
    void exitWith(int status)
    {
        const std::filesystem::path viewer = dir_ / "xdg-open";
        std::ofstream(viewer, std::ios::trunc) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > " << record_.string()
                                               << ".part\nmv " << record_.string() << ".part " << record_.string()
                                               << "\nexit " << status << "\n";
        std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    }
    // No viewer at all on PATH.
    void removeViewer()
    {
        std::filesystem::remove(dir_ / "xdg-open");
        ::setenv("PATH", dir_.c_str(), 1);
    }
    bool started() const { return std::filesystem::exists(record_); }
    // Forgets what an earlier start was asked to open.
    void forget() { std::filesystem::remove(record_); }
    // What the viewer was asked to open; empty when it did not run within five seconds.
    std::string opened() const
    {
        for (int i = 0; i < 500 && !started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record_);
        std::string line;
        std::getline(in, line);
        return line;
    }

private:
    std::filesystem::path dir_, record_;
    std::string savedPath_;
};

} // namespace vx::test
