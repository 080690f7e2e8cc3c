#include "host/process/Process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(Process, ArgumentsNeverReachAShell)
{
    fs::path dir = fs::temp_directory_path() / ("vx_process_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With a shell this name would run a second command.
    std::string name = (dir / "a; touch injected").string();
    EXPECT_EQ(runProgram({"touch", name}), 0);
    EXPECT_TRUE(fs::exists(name));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
    fs::remove_all(dir);
}

TEST(Process, ExitStatusAndFailures)
{
    EXPECT_EQ(runProgram({"true"}), 0);
    EXPECT_EQ(runProgram({"false"}), 1);
    EXPECT_EQ(runProgram({"/no/such/program"}), -1);
    EXPECT_EQ(runProgram({}), -1);
    EXPECT_EQ(waitProgram(-1), -1);
    EXPECT_FALSE(openInViewer(""));
    EXPECT_FALSE(openInViewer("--help"));
}

} // namespace
} // namespace vx
