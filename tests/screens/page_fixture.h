#pragma once
// Pages on the shared 800 x 600 device with the build's content, real SDL
// key and mouse events, a scripted clock and a scripted frame target whose
// present() runs the test's script for the next frame.

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "host/window/WindowEvents.h"
#include "screens/MenuPages.h"
#include "screens/MenuScreen.h"
#include "screens/PageClock.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "support/fake_viewer.h"
#include "support/shared_device.h"
#include "widgets/Button.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace vx::test {

inline uint32_t scriptedNow = 0;
inline uint32_t scriptedMillis() { return scriptedNow; }
inline void scriptedPause(uint32_t ms) { scriptedNow += ms; }

// Presents count frames; each present runs the frame script (the frame's number from 1).
class ScriptedFrames : public FrameTarget {
public:
    int32_t present() override
    {
        ++presents;
        if (script)
            script(presents);
        return 0;
    }
    int32_t testCooperativeLevel() override { return 0; }
    bool usable() override { return true; }
    std::function<void(int frame)> script;
    int presents = 0;
};

inline InputDevices* pageInput()
{
    static InputDevices* input = [] {
        SharedDevice& s = sharedDevice();
        if (!s.window)
            return static_cast<InputDevices*>(nullptr);
        auto* devices = new InputDevices(s.window.get());
        if (devices->createDirectInput() != INPUT_OK || devices->initKeyboard() != INPUT_OK ||
            devices->initMouse(true, false) != INPUT_OK) {
            delete devices;
            return static_cast<InputDevices*>(nullptr);
        }
        return devices;
    }();
    return input;
}

inline void pushKeyTo(SDL_Window* window, SDL_Scancode code, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

inline void pushLeftTo(SDL_Window* window, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The mouse with its button up and nothing pending: it keeps a click that
// another test made on a window of its own until it is next read.
inline void settleMouse(InputDevices& input, SDL_Window* window)
{
    pushLeftTo(window, false);
    input.pollMouse();
    input.pollMouse();
}

// The centre of an element in back-buffer pixels.
inline void elementCentre(const ScreenElement& e, int& x, int& y, int width = SHARED_WIDTH, int height = SHARED_HEIGHT)
{
    x = int((e.elementX() + e.elementWidth() / 2) * float(width));
    y = int((e.elementY() + e.elementHeight() / 2) * float(height));
}

class PageTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        input = pageInput();
        ASSERT_NE(input, nullptr);
        graphicsDevice = graphics;
        vx::renderer = SharedDeviceTest::renderer;
        inputDevices = input;
        installDir = VOLANTRIX_CONTENT_DIR;
        ASSERT_TRUE(changeDirectory(installDir));
        settings = Settings();
        ASSERT_TRUE(listLanguages());
        chooseLanguage(settings);
        ASSERT_TRUE(loadLanguage(settings.general.language));
        menuPages = MenuPages();
        scriptedNow = 5000;
        pageMillis = scriptedMillis;
        pagePause = scriptedPause;
        frameTarget = &frames;
        eventSource = &events;
        quitRequested = restoreRequested = quitBlocked = 0;
        appActive = 1;
        release(SDL_SCANCODE_ESCAPE);
        releaseLeft();
        settle();
        input->setMousePosition(-100, -100);
    }

    void TearDown() override
    {
        if (input) {
            releaseLeft();
            release(SDL_SCANCODE_ESCAPE);
            settle();
        }
        frameTarget = nullptr;
        eventSource = nullptr;
        menuPages = MenuPages();
        quitRequested = restoreRequested = quitBlocked = 0;
        appActive = 1;
        graphicsDevice = nullptr;
        vx::renderer = nullptr;
        inputDevices = nullptr;
    }

    SDL_Window* window() { return sharedDevice().window->sdlWindow(); }
    void press(SDL_Scancode code) { pushKeyTo(window(), code, true); }
    void release(SDL_Scancode code) { pushKeyTo(window(), code, false); }
    void pressLeft() { pushLeftTo(window(), true); }
    void releaseLeft() { pushLeftTo(window(), false); }
    // Two polls: nothing counts as newly pressed afterwards.
    void settle()
    {
        input->pollKeyboard();
        input->pollMouse();
        input->pollKeyboard();
        input->pollMouse();
    }
    void mouseOver(const ScreenElement& e)
    {
        int x, y;
        elementCentre(e, x, y);
        input->setMousePosition(x, y);
    }
    // The page's input of one frame: polls, then handles.
    void frameInput(MenuScreen& page)
    {
        page.pollInput();
        page.handleInput();
    }
    // One frame of time: the clock moves on, then the page updates.
    void tick(MenuScreen& page, uint32_t ms)
    {
        scriptedNow += ms;
        page.update();
    }
    // A click over `e` seen by the page's input of one frame; the release is
    // polled before the next click.
    void clickOn(MenuScreen& page, const ScreenElement& e)
    {
        mouseOver(e);
        pressLeft();
        frameInput(page);
        releaseLeft();
        input->pollMouse();
    }
    // Frames of 50 ms until the page's slide-in has ended.
    void finishSlideIn(MenuScreen& page)
    {
        for (int i = 0; i < 100 && page.isSlidingIn(); ++i)
            tick(page, 50);
    }

    InputDevices* input = nullptr;
    ScriptedFrames frames;
    ScriptedEventSource events;
};

// A page that logs its hand-over steps and returns a scripted result without frames.
class RecordingPage : public MenuScreen {
public:
    RecordingPage(std::vector<std::string>& log, std::string name, int32_t answer)
        : log_(log), name_(std::move(name)), answer_(answer)
    {
    }
    int run() override
    {
        log_.push_back(name_ + " run" + (parentFlight() ? " in flight" : ""));
        result = answer_;
        return result;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    int32_t answer_;
};

// Stands in for the flight: records unloads and ends in its first frame.
class RecordingFlight : public Screen {
public:
    explicit RecordingFlight(std::vector<std::string>& log) : log_(log) {}
    void unload() override { log_.push_back("flight unload"); }
    void pollInput() override
    {
        log_.push_back("flight frame");
        done = 1;
    }
    uint8_t reloadAll = 0;

private:
    std::vector<std::string>& log_;
};

} // namespace vx::test
