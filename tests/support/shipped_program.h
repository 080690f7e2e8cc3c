#pragma once
// The shipped programs started as a user starts them: on an X server of their
// own (Xvfb, on a display number it picks itself), with a scratch home, config
// and runtime folder and settings file, and synthetic input through XTest.
// Every wait has a deadline and watches for a condition; nothing sleeps for a
// guessed time. A program still running when its test ends is killed.

#include "support/file_text.h"
#include "support/private_x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// Xlib's macros of these names would rewrite the test framework's.
#undef Bool
#undef None
#undef Status

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The test binaries' own list (support/SanitizerDefaults.h).
extern "C" const char* __lsan_default_suppressions();

namespace vx::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be busy with other tests and sanitizers.
inline constexpr std::chrono::seconds START_DEADLINE{120};

// Polls `condition` every `interval` until it holds or the deadline passes.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(20))
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

// A child process started with execv; killed and reaped when dropped unless
// it was reaped before.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill(); }

    // `environment` entries ("NAME=value", or "NAME" alone to remove it)
    // change this process's environment for the child. Standard output and
    // error go to `output` when given.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const fs::path& output = {}, const fs::path& folder = {})
    {
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            for (const std::string& e : environment) {
                const size_t eq = e.find('=');
                if (eq == std::string::npos)
                    ::unsetenv(e.c_str());
                else
                    ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            if (!output.empty()) {
                int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0)
                    ::_exit(126);
            }
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            // A new process group: a signal meant for the program never reaches
            // the test. Whatever ends the test (a time-out) ends the program too.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !status_; }

    // The wait status once the process has ended within the deadline.
    std::optional<int> waitForEnd(std::chrono::milliseconds deadline)
    {
        waitUntil([this] { return reap(); }, deadline);
        return status_;
    }

    void signal(int number)
    {
        if (running())
            ::kill(pid_, number);
    }

    void kill()
    {
        if (pid_ <= 0 || status_)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = status;
    }

private:
    bool reap()
    {
        if (status_)
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        status_ = status;
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// An RGB picture read back from the screen.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    void pixel(int x, int y, int& r, int& g, int& b) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    }
};

// The test's own client connection to the private server: finds the
// program's window, reads it back and gives it synthetic input.
class XClient {
public:
    explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str()))
    {
        // The program's windows come and go between two requests about them
        // (start-up opens and closes some); a request on a gone window fails
        // and is answered as "no window", never by ending the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool connected() const { return display_ != nullptr; }
    bool hasXTest() const
    {
        int event, error, major, minor;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    // The mapped top-level window of that title, 0 when none is shown.
    ::Window findWindow(const std::string& title)
    {
        std::vector<::Window> found;
        collect(DefaultRootWindow(display_), title, 3, found);
        return found.empty() ? 0 : found.front();
    }

    // How many top-level windows are shown (mapped, with a size).
    int shownWindows()
    {
        ::Window root, up, *children = nullptr;
        unsigned count = 0;
        int shown = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &up, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            shown += XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.width > 1 &&
                     a.height > 1;
        }
        if (children)
            XFree(children);
        return shown;
    }

    // Waits until a window of that title is mapped and has a size.
    ::Window waitForWindow(const std::string& title, std::chrono::milliseconds deadline)
    {
        ::Window found = 0;
        waitUntil([&] { return (found = findWindow(title)) != 0; }, deadline);
        return found;
    }

    // The window's client area as the screen shows it.
    ScreenImage capture(::Window window)
    {
        ScreenImage out;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable)
            return out;
        XImage* image = XGetImage(display_, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.width = a.width;
        out.height = a.height;
        out.rgb.resize(size_t(a.width) * size_t(a.height) * 3);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                uint8_t* o = &out.rgb[(size_t(y) * size_t(a.width) + size_t(x)) * 3];
                o[0] = uint8_t((p & image->red_mask) >> 16);
                o[1] = uint8_t((p & image->green_mask) >> 8);
                o[2] = uint8_t(p & image->blue_mask);
            }
        XDestroyImage(image);
        return out;
    }

    // Moves the pointer to a point given in fractions of the window's client
    // area and clicks the left button there.
    void click(::Window window, float fx, float fy)
    {
        moveTo(window, fx, fy);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // Clicks there until `answered` holds, each time giving the program a
    // second to answer: a screen may ignore clicks for a while (an animation).
    bool clickUntil(::Window window, float fx, float fy, const std::function<bool()>& answered,
                    std::chrono::milliseconds deadline)
    {
        const auto end = Clock::now() + deadline;
        while (Clock::now() < end) {
            click(window, fx, fy);
            if (waitUntil(answered, std::chrono::seconds(1)))
                return true;
        }
        return false;
    }

    void moveTo(::Window window, float fx, float fy)
    {
        XWindowAttributes a;
        ::Window child;
        int x = 0, y = 0;
        XGetWindowAttributes(display_, window, &a);
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), int(fx * float(a.width)),
                              int(fy * float(a.height)), &x, &y, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
    }

    // Presses a key (an X keysym such as XK_Escape) until `answered` holds.
    // The program reads the keyboard once a frame and takes a key that was
    // already down when a screen started as old, so the key is held until
    // the answer or for a while, released, and pressed again if none came.
    bool pressKeyUntil(KeySym symbol, const std::function<bool()>& answered, std::chrono::milliseconds deadline)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        const auto end = Clock::now() + deadline;
        while (Clock::now() < end) {
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XSync(display_, False);
            const bool seen = waitUntil(answered, std::chrono::milliseconds(1500));
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            XSync(display_, False);
            if (seen || waitUntil(answered, std::chrono::milliseconds(1500)))
                return true;
        }
        return false;
    }

    // Gives the window the keyboard focus (no window manager does it here).
    void focus(::Window window)
    {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

private:
    void collect(::Window parent, const std::string& title, int depth, std::vector<::Window>& found)
    {
        ::Window root, up, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
                continue;
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name) {
                if (title == name && a.width > 1 && a.height > 1)
                    found.push_back(children[i]);
                XFree(name);
            }
            if (depth > 1)
                collect(children[i], title, depth - 1, found);
        }
        if (children)
            XFree(children);
    }

    Display* display_;
};

// A scratch home for one run of a shipped program: its own HOME, config,
// runtime (lock) folder and settings file, and a file for what it prints.
struct ScratchHome {
    explicit ScratchHome(const std::string& name)
        : dir(fs::temp_directory_path() / ("vx_" + name + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(dir);
        for (const char* d : {"home", "config", "runtime"})
            fs::create_directories(dir / d);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
    }
    ~ScratchHome() { fs::remove_all(dir); }
    fs::path settings() const { return dir / "config" / "volantrix" / "settings.reg"; }
    fs::path output() const { return dir / "output"; }

    // The environment a program gets on `display`: these folders, the test
    // binaries' leak suppressions (the system libraries' process-wide
    // caches), and sound on the null output.
    std::vector<std::string> environment(const std::string& display) const
    {
        writeText(dir / "lsan.supp", __lsan_default_suppressions());
        return {"DISPLAY=" + display,
                "HOME=" + (dir / "home").string(),
                "XDG_CONFIG_HOME=" + (dir / "config").string(),
                "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                "VOLANTRIX_SETTINGS=" + settings().string(),
                "SDL_VIDEODRIVER",
                "ALSOFT_DRIVERS=null",
                "LSAN_OPTIONS=print_suppressions=0:suppressions=" + (dir / "lsan.supp").string()};
    }
    fs::path dir;
};

} // namespace vx::test
