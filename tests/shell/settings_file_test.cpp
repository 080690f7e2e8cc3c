// The settings file as a user's machine leaves it: damaged, of another
// version, unreadable, not a file, behind a link, read-only, in a folder that
// cannot be written, on a full disk, beside the leftovers of killed saves, and
// a save killed at any moment. Each case runs the
// real load and save in a child process (as an unprivileged user where file
// permissions matter) and compares the file's bytes before and after.
#include "host/registry/RegistryStore.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

// Kept apart from the child's own 0 and 1, so that the test can skip where no user change is
// possible instead of failing.
constexpr int CANNOT_DROP_PRIVILEGES = 77;
// Serves as both the group and the user number after the drop.
constexpr uid_t NOBODY = 65534;
// Far beyond any load and save; a child still loading then is stuck.
constexpr unsigned CHILD_DEADLINE_SECONDS = 60;

// What the child's load found and whether its save succeeded.
struct Outcome {
    // The child prints loaded and saved as 0 or 1, so a -1 here means no report was parsed.
    int loaded = -1, saved = -1, state = -1;
    int windowW = 0, strength = 0, pressure = 0;
    float standZoom = 0, thermalStrength = 0;
    std::string language;
};

// Returns true without a change when the process is not root, since file permissions already bind
// it. Root has to change, because root reads and writes files whatever their mode says.
bool dropPrivileges()
{
    if (::geteuid() != 0)
        return true; // already a plain user
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. A failed step stops the chain and gives false.
    return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0 && ::geteuid() == NOBODY;
}

// Starts like the program: loads the file, reports, changes a value, saves.
// Exit status 0, or CANNOT_DROP_PRIVILEGES.
struct Child {
    // Set for the cases that rest on file permissions, which would not stop a child running as
    // root.
    bool unprivileged = false;
    // Stands in for a full disk: writes past this size fail. The case that uses it sets 200, so
    // the settings text must stay longer than that for the save to fail.
    long fileSizeLimit = 0; // bytes; 0: none

    // Forks, lets the child do the load and save, and parses the one line it sends back through a
    // pipe into out. Gives the child's exit status, or -1 when the pipe cannot be made or a signal
    // ended the child, as the alarm does after 60 seconds.
    int run(const fs::path& file, Outcome& out) const
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return -1;
        // The child leaves through _exit on each path, so it neither runs the test program's exit
        // handlers nor flushes output buffers copied from the parent.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            ::alarm(CHILD_DEADLINE_SECONDS);
            ::umask(022);
            // Comes before the load, so that reading and saving both meet the file as a plain
            // user.
            if (unprivileged && !dropPrivileges())
                ::_exit(CANNOT_DROP_PRIVILEGES);
            // Going over the limit raises SIGXFSZ, which would kill the child. With the signal
            // ignored the write returns an error instead, and the save has to handle that as it
            // would a full disk. The limit covers files, not pipes, so the report still gets out.
            if (fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The result of load is not checked here; fileState() carries it to the parent in more
            // detail.
            RegistryStore store;
            store.load(file.string());
            Settings s;
            const bool loaded = s.loadSettings(store);
            // Marks this child's save. The parent looks for 123 when it reloads the file, and the
            // changed value also makes the new bytes differ from the old ones.
            s.wind.direction = 123;
            const bool saved = s.saveSettings(store);
            char line[512];
            // Floats travel as the hex of their bits, so the parent compares them exactly: 12.5f
            // goes out as 41480000. The language stands last and is read up to white space, so it
            // must be a single word.
            const int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %08x %08x %s\n", int(loaded), int(saved),
                                        int(store.fileState()), s.general.windowW, s.wind.strength, s.wind.pressure,
                                        std::bit_cast<uint32_t>(s.views.standZoom),
                                        std::bit_cast<uint32_t>(s.wind.thermalStrength), s.general.language.c_str());
            // A report that could not be sent gives status 1, which the caller's check for 0 turns
            // into a failure.
            const bool written = n > 0 && ::write(pipeFds[1], line, size_t(n)) == n;
            ::_exit(written ? 0 : 1);
        }
        ::close(pipeFds[1]);
        std::string report;
        char buffer[256];
        // Read returns 0 once no process holds the write end. That is why the parent closes its
        // own copy first; otherwise this loop would wait forever after the child had gone.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, size_t(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status))
            return -1;
        std::istringstream in(report);
        // Read as whole numbers in hex and turned back into floats below, which undoes the child's
        // bit_cast.
        uint32_t zoom = 0, thermal = 0;
        in >> out.loaded >> out.saved >> out.state >> out.windowW >> out.strength >> out.pressure >> std::hex >> zoom >>
            thermal >> std::dec >> out.language;
        out.standZoom = std::bit_cast<float>(zoom);
        out.thermalStrength = std::bit_cast<float>(thermal);
        return WEXITSTATUS(status);
    }
};

// A file an earlier run saved: every value below differs from its default.
std::string savedFile()
{
    Settings s;
    // A field that falls back to its default must be visible in the report, so a value changed
    // here must not be set to its default.
    s.general.windowX = 40, s.general.windowY = 30, s.general.windowW = 640, s.general.windowH = 480;
    s.general.language = "Deutsch";
    s.wind.strength = 9;
    s.wind.pressure = 1013;
    s.views.standZoom = 12.5f;
    s.wind.thermalStrength = 1.2f;
    // This store has loaded no path. The text is formatted from its keys in memory, so nothing
    // touches the disk.
    RegistryStore store;
    s.saveSettings(store);
    return RegistryStore::format(store.keys());
}

// The file with the first value of this name given another right-hand side.
std::string withValue(std::string text, const std::string& name, const std::string& rhs)
{
    // The opening quote keeps "Strength" from matching inside "Thermal Strength", and the newline
    // searched for in front ties the match to the start of a line. A name that is not found
    // returns the text unchanged.
    const std::string start = "\"" + name + "\"=";
    size_t at = text.find("\n" + start);
    if (at == std::string::npos)
        return text;
    size_t end = text.find('\n', at + 1);
    // Replaces from after the leading newline up to, but not including, the closing one, so
    // neighbouring lines stay as they are.
    return text.replace(at + 1, end - at - 1, start + rhs);
}

// Matches ".tmp" anywhere in the name, so leftovers of the .bad copy count as well. A folder that
// cannot be listed gives an empty list rather than an exception. Sorting is needed because
// directory order is not defined and the result is compared with a fixed list.
std::vector<std::string> temporaryFiles(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// The number of a process that has ended and been reaped.
pid_t endedProcess()
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // After waitpid the number no longer belongs to a running process or a zombie, so a temporary
    // file named after it has no living owner.
    return pid;
}

// A fatal assertion returns only from this helper, so the case that called it still goes on to run
// its child.
void makeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno); }

// A listening socket's name in the folder, as a program leaves it.
void makeSocket(const fs::path& path)
{
    // Zeroed so that the copied path ends in a zero byte; the strict size check below leaves room
    // for it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The bind alone creates the name in the folder, and closing the descriptor does not remove
    // it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

// Gives each test an empty folder and removes it afterwards, even when a case has taken away the
// permissions needed to delete its contents.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("vx_settings_file_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Unprivileged children must reach the case folders.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    void TearDown() override
    {
        std::error_code error;
        // The iterator enters a folder only when it advances, after the body has restored the
        // owner's rights, so locked folders can be walked and emptied. Links are left out because
        // changing permissions through one would reach its target.
        for (const auto& entry : fs::recursive_directory_iterator(dir, error))
            if (entry.is_directory(error) && !entry.is_symlink(error))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(dir);
    }
    fs::path dir;
};

// Runs a table of cases through one loop. make builds the starting state, the child loads and
// saves, loaded judges the child's report, and the loop then compares the folder with the flags of
// the case.
TEST_F(SettingsFile, NoCaseLosesAGoodFile)
{
    const std::string good = savedFile();
    const Settings defaults;
    struct Case {
        const char* name;
        // Makes the settings file (and its folder) of the case.
        std::function<void(const fs::path& folder, const fs::path& file)> make;
        Child child;
        // Also decides whether mode is checked: cases with false here give perms::none only as a
        // filler.
        bool replaced;       // the save replaced the file; else its bytes stay as they were
        bool keptAsBad;      // "<file>.bad" holds the bytes from before
        fs::perms mode;      // of the file after a save that replaced it
        std::function<void(const Outcome&)> loaded;
        std::string olderBad = {};                   // what "<file>.bad.1" holds; empty: no such file
        std::vector<std::string> temporaries = {};   // temporary files left, sorted
    };
    const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const auto writeGood = [&](const fs::path&, const fs::path& file) { writeText(file, good); };
    // For paths that are not regular files: the load must return rather than block, the save must
    // refuse, and windowW must stay at its default of 0.
    const auto keepsNothing = [&](const Outcome& o) {
        EXPECT_EQ(o.state, int(RegistryFile::UNREADABLE));
        EXPECT_EQ(o.saved, 0);
        EXPECT_EQ(o.windowW, 0);
    };
    // Leaves out the strength, because the damaged text in secondBad spoils that value and its
    // cases share this check.
    const auto keepsGoodValues = [&](const Outcome& o) {
        EXPECT_EQ(o.windowW, 640);
        EXPECT_EQ(o.pressure, 1013);
        EXPECT_EQ(o.standZoom, 12.5f);
        EXPECT_EQ(o.language, "Deutsch");
    };
    // The settings path as a link to what `make` puts in another folder.
    const auto linkTo = [](void (*make)(const fs::path&)) {
        return [make](const fs::path& folder, const fs::path& file) {
            fs::create_directories(folder / "real");
            make(folder / "real" / "node");
            // The link's target is relative, so it is resolved from the folder that holds the
            // link.
            fs::create_symlink("real/node", file);
        };
    };
    // The numbers are right but have too few digits: 3f5 is 1013 in hex, the very pressure in the
    // good file. The checks expect the default, so a parser that accepts short numbers fails the
    // case.
    const std::string firstBad = withValue(good, "Pressure", "dword:3f5"), secondBad = withValue(good, "Strength", "dword:3");
    // Carries the number of this test process, which is still running during the child's save, so
    // the save must leave the file alone. The two names below belong to ended processes and must
    // be cleaned up.
    const std::string liveTemporary = "settings.reg.tmp." + std::to_string(::getpid()) + ".1";
    const std::string endedTemporary = "settings.reg.tmp." + std::to_string(endedProcess()) + ".0";
    const std::string endedBadTemporary = "settings.reg.bad.tmp." + std::to_string(endedProcess()) + ".4";
    const Case cases[] = {
        {"no file yet", [](const fs::path&, const fs::path&) {}, {}, true, false, rw,
         [&](const Outcome& o) { EXPECT_EQ(o.state, int(RegistryFile::MISSING)); }},
        {"a good file", writeGood, {}, true, false, rw,
         [&](const Outcome& o) {
             EXPECT_EQ(o.loaded, 1);
             EXPECT_EQ(o.windowW, 640);
             EXPECT_EQ(o.strength, 9);
             EXPECT_EQ(o.standZoom, 12.5f);
             EXPECT_EQ(o.language, "Deutsch");
         }},
        {"a file the user cannot read",
         [&](const fs::path& folder, const fs::path& file) {
             writeText(file, good);
             // Mode none shuts out the file's owner too, so the case also holds when the tests run
             // as a plain user and the child keeps the same user number.
             fs::permissions(file, fs::perms::none);
             fs::permissions(folder, fs::perms::all); // a save could replace it
         },
         {.unprivileged = true}, false, false, fs::perms::none,
         [&](const Outcome& o) {
             EXPECT_EQ(o.state, int(RegistryFile::UNREADABLE));
             EXPECT_EQ(o.saved, 0);
             EXPECT_EQ(o.windowW, 0);
         }},
        {"a folder where the file should be",
         [](const fs::path&, const fs::path& file) { fs::create_directories(file / "inside"); }, {}, false, false,
         fs::perms::none,
         [&](const Outcome& o) {
             // The path exists but holds no readable text, so it must not be taken for a missing
             // file, which a save may create.
             EXPECT_EQ(o.state, int(RegistryFile::UNREADABLE));
             EXPECT_EQ(o.saved, 0);
         }},
        {"version 99", [&](const fs::path&, const fs::path& file) { writeText(file, withValue(good, "Version", "dword:00000063")); },
         {}, true, true, rw,
         [&](const Outcome& o) {
             // Hex 63 is 99. The text itself parses, but loadSettings turns down the version and
             // leaves the defaults. The save still replaces the file, so the old bytes must
             // survive as .bad.
             EXPECT_EQ(o.loaded, 0);
             EXPECT_EQ(o.windowW, 0);
             EXPECT_EQ(o.language, "English");
             EXPECT_EQ(o.strength, defaults.wind.strength);
         }},
        {"a file that is no settings file", [&](const fs::path&, const fs::path& file) { writeText(file, "garbage\n" + good); },
         {}, true, true, rw,
         [&](const Outcome& o) {
             // The line in front pushes the header off the first line. Nothing after it may then
             // be used, so the width is 0 although the good text below says 640.
             EXPECT_EQ(o.state, int(RegistryFile::CORRUPT));
             EXPECT_EQ(o.windowW, 0);
         }},
        {"a damaged last line", [&](const fs::path&, const fs::path& file) { writeText(file, good + "\"Broken\"=hex:zz\n"); },
         {}, true, true, rw,
         [&](const Outcome& o) {
             EXPECT_EQ(o.state, int(RegistryFile::PARTIAL));
             keepsGoodValues(o);
         }},
        {"one malformed line among good ones", [&](const fs::path&, const fs::path& file) { writeText(file, secondBad); },
         {}, true, true, rw,
         [&](const Outcome& o) {
             // Only the damaged value falls back to its default. The load still counts as a
             // success, yet the file is kept as .bad because the next save would drop the broken
             // line.
             EXPECT_EQ(o.state, int(RegistryFile::PARTIAL));
             EXPECT_EQ(o.loaded, 1);
             keepsGoodValues(o);
             EXPECT_EQ(o.strength, defaults.wind.strength);
         }},
        {"two damaged files in a row",
         [&](const fs::path&, const fs::path& file) {
             writeText(file, firstBad);
             Outcome first;
             // This inner run saves over firstBad and keeps it as .bad. The run in the main loop
             // then needs .bad for secondBad, so firstBad must turn up in .bad.1 instead of being
             // overwritten.
             EXPECT_EQ(Child{}.run(file, first), 0);
             EXPECT_EQ(first.pressure, defaults.wind.pressure);
             writeText(file, secondBad);
         },
         {}, true, true, rw, keepsGoodValues, firstBad},
        {"a byte-order mark", [&](const fs::path&, const fs::path& file) { writeText(file, "\xEF\xBB\xBF" + good); },
         {}, true, false, rw,
         [&](const Outcome& o) {
             // The mark is no damage: the state is READ rather than PARTIAL, and no .bad copy is
             // made.
             EXPECT_EQ(o.state, int(RegistryFile::READ));
             EXPECT_EQ(o.strength, 9);
             keepsGoodValues(o);
         }},
        {"a FIFO", [&](const fs::path&, const fs::path& file) { makeFifo(file); }, {}, false, false, fs::perms::none,
         keepsNothing},
        {"a link to a FIFO", linkTo(makeFifo), {}, false, false, fs::perms::none, keepsNothing},
        {"a link to a socket", linkTo(makeSocket), {}, false, false, fs::perms::none, keepsNothing},
        {"temporary files of killed saves",
         [&](const fs::path& folder, const fs::path& file) {
             writeText(file, good);
             // Half of the good text looks like a write that was cut short. Of the three names
             // only the one with a living owner may remain.
             for (const std::string& name : {liveTemporary, endedTemporary, endedBadTemporary})
                 writeText(folder / name, good.substr(0, good.size() / 2));
         },
         {}, true, false, rw, keepsGoodValues, {}, {liveTemporary}},
        {"values of the wrong type",
         [&](const fs::path&, const fs::path& file) {
             // Each line is well formed but of another type than its field, so the file does not
             // count as damaged and no .bad copy appears. Two of them hold the right bits:
             // 09,00,00,00 is 9 in little-endian order and 41480000 is 12.5f. Reading them without
             // a type check would show.
             std::string t = withValue(good, "Window W", "\"abc\"");
             t = withValue(t, "Strength", "hex:09,00,00,00");
             t = withValue(t, "Stand Zoom", "dword:41480000");
             t = withValue(t, "Language", "dword:00000001");
             writeText(file, t);
         },
         {}, true, false, rw,
         [&](const Outcome& o) {
             EXPECT_EQ(o.loaded, 1);
             EXPECT_EQ(o.windowW, 0);
             EXPECT_EQ(o.strength, defaults.wind.strength);
             EXPECT_EQ(o.standZoom, defaults.views.standZoom);
             EXPECT_EQ(o.language, "English");
             EXPECT_EQ(o.pressure, 1013) << "the values around them still load";
         }},
        {"huge and not-a-number values",
         [&](const fs::path&, const fs::path& file) {
             // Hex 186a0 is 100000. As a signed int, 80000000 is the lowest value. The float bytes
             // are little-endian: 00,00,c0,7f is a NaN and ff,ff,7f,7f is the largest finite
             // float.
             std::string t = withValue(good, "Window W", "dword:000186a0");
             t = withValue(t, "Strength", "dword:7fffffff");
             t = withValue(t, "Pressure", "dword:80000000");
             t = withValue(t, "Stand Zoom", "hex:00,00,c0,7f");
             t = withValue(t, "Thermal Strength", "hex:ff,ff,7f,7f");
             writeText(file, t);
         },
         {}, true, false, rw,
         [&](const Outcome& o) {
             EXPECT_EQ(o.windowW, 100000) << "start-up checks the rectangle against the displays";
             // Numbers out of range go to the nearest end: the huge strength to 30, the negative
             // pressure to 800, the huge thermal strength to 1.5. A NaN has no nearest end, so the
             // zoom takes its default.
             EXPECT_EQ(o.strength, 30);
             EXPECT_EQ(o.pressure, 800);
             EXPECT_EQ(o.standZoom, defaults.views.standZoom);
             EXPECT_EQ(o.thermalStrength, 1.5f);
         }},
        {"a link to the file",
         [&](const fs::path& folder, const fs::path& file) {
             fs::create_directories(folder / "real");
             writeText(folder / "real" / "target.reg", good);
             // Mode 0640 differs from the 0644 expected elsewhere, so a save that gives the target
             // a fresh mode is noticed.
             fs::permissions(folder / "real" / "target.reg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             fs::create_symlink("real/target.reg", file);
         },
         {}, true, false, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
         [&](const Outcome& o) { EXPECT_EQ(o.windowW, 640); }},
        {"a read-only file",
         [&](const fs::path&, const fs::path& file) {
             writeText(file, good);
             // The folder stays writable and the child may be root, so the system would allow a
             // rename over this file. The refusal has to come from a look at the file's own mode.
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         {}, false, false, fs::perms::none,
         [&](const Outcome& o) {
             EXPECT_EQ(o.saved, 0);
             EXPECT_EQ(o.state, int(RegistryFile::READ));
             keepsGoodValues(o);
         }},
        {"a folder that cannot be written",
         [&](const fs::path& folder, const fs::path& file) {
             writeText(file, good);
             // Mode 0555 lets the child enter and read but create nothing, so the load works and
             // the save fails.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         },
         {.unprivileged = true}, false, false, fs::perms::none,
         [&](const Outcome& o) {
             EXPECT_EQ(o.loaded, 1);
             EXPECT_EQ(o.windowW, 640);
             EXPECT_EQ(o.saved, 0);
         }},
        {"a full disk", writeGood, {.fileSizeLimit = 200}, false, false, fs::perms::none,
         [&](const Outcome& o) { EXPECT_EQ(o.saved, 0); }},
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps .bad copies and temporary files of one case out of the
        // checks of the next.
        const fs::path folder = dir / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const fs::path file = folder / "settings.reg";
        c.make(folder, file);
        // Taken before the child runs. is_regular_file and status follow a link while is_symlink
        // does not, so a link to a good file sets both flags. Only regular files are read, since
        // opening a FIFO with no writer would block.
        const bool wasFile = fs::is_regular_file(file);
        const bool wasLink = fs::is_symlink(file);
        const fs::file_type kind = fs::status(file).type();
        const std::string before = wasFile ? readText(file) : std::string();

        Outcome outcome;
        const int status = c.child.run(file, outcome);
        // The skip leaves the whole test, so the cases further down the table do not run either.
        if (status == CANNOT_DROP_PRIVILEGES)
            GTEST_SKIP() << "cannot run a child as an unprivileged user here, so a file cannot be made unreadable";
        ASSERT_EQ(status, 0);
        c.loaded(outcome);

        EXPECT_EQ(fs::is_symlink(file), wasLink);
        EXPECT_EQ(temporaryFiles(folder), c.temporaries);
        if (c.replaced) {
            EXPECT_EQ(outcome.saved, 1);
            ASSERT_TRUE(fs::is_regular_file(file));
            const std::string after = readText(file);
            EXPECT_NE(after, before);
            // Loads the result afresh in this process: the file must be whole, be accepted, and
            // hold the 123 that the child set.
            RegistryStore store;
            ASSERT_TRUE(store.load(file.string())) << after;
            Settings s;
            EXPECT_TRUE(s.loadSettings(store));
            EXPECT_EQ(s.wind.direction, 123);
            EXPECT_EQ(fs::status(file).permissions(), c.mode);
        } else if (wasFile) {
            EXPECT_EQ(readText(file), before);
        } else {
            // For a FIFO, socket or folder there are no bytes to compare, so the check is that the
            // path still leads to the same kind of node.
            EXPECT_EQ(fs::status(file).type(), kind);
        }
        const fs::path bad = file.string() + ".bad", olderBad = file.string() + ".bad.1";
        if (c.keptAsBad)
            EXPECT_EQ(readText(bad), before);
        else
            EXPECT_FALSE(fs::exists(bad));
        if (c.olderBad.empty())
            EXPECT_FALSE(fs::exists(olderBad));
        else
            EXPECT_EQ(readText(olderBad), c.olderBad);
    }
}

// A save killed at any moment leaves the old file or the new one, whole.
TEST_F(SettingsFile, KilledSaveLeavesTheOldOrTheNewFile)
{
    const fs::path file = dir / "settings.reg";
    // The two must give different texts, or the check after each kill could not tell one save from
    // the other.
    Settings a, b;
    b.general.windowW = 777;
    b.wind.strength = 21;
    b.keyBindings[KEY_FIRE] = KeyBinding{BINDING_KEY, 57};
    std::string textA, textB;
    {
        RegistryStore store;
        store.load(file.string());
        // Saving b first and a second leaves textA on disk, so the first child finds a complete
        // file to replace.
        ASSERT_TRUE(b.saveSettings(store));
        textB = readText(file);
        ASSERT_TRUE(a.saveSettings(store));
        textA = readText(file);
    }
    ASSERT_NE(textA, textB);

    int killedInside = 0;
    // Each wait is 200 plus attempt * 397 modulo 4000 microseconds: 200, 597, 994 and so on, until
    // attempt 11 wraps round to 567. No two of the 40 waits are equal.
    for (int attempt = 0; attempt < 40; ++attempt) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Loading happens before the ready byte is sent, so the parent's wait measures time
            // spent in saves and not in start-up.
            RegistryStore store;
            store.load(file.string());
            Settings current;
            current.loadSettings(store);
            Settings saves[2] = {b, a};
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            // Saves until killed, so that the kill falls inside a save.
            for (unsigned i = 0;; ++i)
                saves[i % 2].saveSettings(store);
        }
        ::close(ready[1]);
        char byte;
        // Blocks until the child has loaded. If the child dies first, read gives 0 and the test
        // stops here.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // A different moment of the save each time.
        ::usleep(useconds_t(200 + (attempt * 397) % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child never leaves its loop by itself, so any other ending means that it failed
        // before the kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = readText(file);
        EXPECT_TRUE(now == textA || now == textB) << "kill " << attempt << " left a file of " << now.size() << " bytes";
        // A leftover temporary file shows that the kill came in the middle of a save. The
        // leftovers are then deleted so that the next attempt counts only its own. The total is
        // recorded but not asserted, as it depends on timing.
        killedInside += !temporaryFiles(dir).empty();
        for (const std::string& temp : temporaryFiles(dir))
            fs::remove(dir / temp);
    }
    // Most kills fall between writing the temporary file and renaming it.
    RecordProperty("kills_inside_a_save", killedInside);
}

} // namespace
} // namespace vx
