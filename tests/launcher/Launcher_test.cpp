// The real launcher program, copied into a folder beside a stand-in
// simulator, with a stand-in page opener first on the search path. The test
// process adopts the launcher's orphans, so it knows for certain whether an
// opener was started.
#include "launcher/Launcher.h"
#include "screens/ProductPage.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;

void writeScript(const fs::path& p, const std::string& body)
{
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        dir = fs::temp_directory_path() / ("vx_launcher_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (const char* d : {"install", "viewer", "elsewhere"})
            fs::create_directories(dir / d);
        const fs::path built = fs::path(VOLANTRIX_CONTENT_DIR).parent_path() / "bin" / "volantrix-launcher";
        fs::copy_file(built, dir / "install" / "volantrix-launcher");
        writeScript(dir / "viewer" / "xdg-open", "printf '%s\\n' \"$@\" >> \"" + (dir / "opened").string() + "\"\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    void simulatorExitingWith(int code)
    {
        writeScript(dir / "install" / "volantrix",
                    "pwd >> \"" + (dir / "simulator-ran").string() + "\"\nexit " + std::to_string(code) + "\n");
    }

    // Runs the launcher from another folder; its exit status and what it said.
    int launch(std::string& said)
    {
        const fs::path err = dir / "stderr";
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir((dir / "elsewhere").c_str()) != 0)
                ::_exit(126);
            const std::string path = (dir / "viewer").string() + ":" + std::getenv("PATH");
            ::setenv("PATH", path.c_str(), 1);
            FILE* redirected = std::freopen(err.c_str(), "w", stderr);
            if (!redirected)
                ::_exit(126);
            const std::string program = (dir / "install" / "volantrix-launcher").string();
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        said = readText(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits for every orphan the launcher left (the page opener); how many there were.
    int reapOrphans()
    {
        int reaped = 0;
        while (::waitpid(-1, nullptr, 0) > 0)
            ++reaped;
        return reaped;
    }

    fs::path dir;
};

TEST_F(Launcher, PageOpensAfterTheSimulatorWhateverItsExitCode)
{
    for (int code : {0, 3, 255}) {
        SCOPED_TRACE(code);
        fs::remove(dir / "opened");
        fs::remove(dir / "simulator-ran");
        simulatorExitingWith(code);
        std::string said;
        EXPECT_EQ(launch(said), 0);
        EXPECT_EQ(said, "");
        EXPECT_EQ(reapOrphans(), 1);
        EXPECT_EQ(readText(dir / "simulator-ran"), (dir / "elsewhere").string() + "\n")
            << "started once, from the folder the launcher was started in";
        EXPECT_EQ(readText(dir / "opened"), std::string(PRODUCT_PAGE_URL) + "\n");
    }
}

TEST_F(Launcher, WithoutASimulatorTheMessageShowsAndNothingOpens)
{
    // A program of that name on the search path or in the current folder is never taken instead.
    writeScript(dir / "viewer" / "volantrix", "touch \"" + (dir / "wrong-simulator").string() + "\"\n");
    writeScript(dir / "elsewhere" / "volantrix", "touch \"" + (dir / "wrong-simulator").string() + "\"\n");
    std::string said;
    EXPECT_EQ(launch(said), 0);
    EXPECT_EQ(said, std::string(INSTALLATION_DAMAGED) + "\n");
    EXPECT_EQ(reapOrphans(), 0) << "no page opener was started";
    EXPECT_FALSE(fs::exists(dir / "opened"));
    EXPECT_FALSE(fs::exists(dir / "wrong-simulator"));
}

TEST(LauncherPath, SimulatorBesideTheLauncher)
{
    EXPECT_EQ(simulatorBeside("/opt/volantrix/bin/volantrix-launcher"), "/opt/volantrix/bin/volantrix");
}

} // namespace
} // namespace vx
