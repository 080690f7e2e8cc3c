/*
 * Runs a screen as a modal loop: prepare, load, then frames of input, update, render and present
 * until `done` or a quit request. Waiting window messages are handled before a frame is drawn, and
 * the shared flags `appActive`, `quitRequested` and `restoreRequested` steer the loop. A lost
 * device or a restore request leads to restore(), whose failure ends the run with RESULT_CANCEL
 * and a failure code.
 */
#include "shell/Screen.h"

#include "host/process/Process.h"
#include "host/window/WindowEvents.h"
#include "shell/EndRequests.h"
#include "shell/Globals.h"
#include "shell/Startup.h"

namespace vx {

FrameTarget* frameTarget = nullptr;
EventSource* eventSource = nullptr;

namespace {

EventSource& events()
{
    // Used whenever no other source is set; the choice is made again at each call.
    static SystemEventSource system;
    return eventSource ? *eventSource : system;
}

} // namespace

Screen::~Screen() = default;

int Screen::restore()
{
    // The screen's resources go before the device they were loaded on is replaced.
    unload();
    recreateDevice();
    // Drawing on a half-built device would fail in every later frame.
    bool ready = frameTarget ? frameTarget->usable() : graphicsReady();
    if (!ready)
        return RESULT_CANCEL;
    return load();
}

void Screen::recreateDevice() { recreateGraphicsDevices(); }

int Screen::load() { return 0; }

void Screen::unload() {}

void Screen::prepare() {}

void Screen::pollInput() {}

void Screen::handleInput() {}

void Screen::update() {}

void Screen::render() {}

int Screen::run()
{
    result = 0;
    failureCode_ = 0;
    prepare();
    if (int loaded = load(); loaded != 0) {
        failureCode_ = loaded;
        result = RESULT_CANCEL;
        done = 1;
    } else {
        // Overwrites any `done` set during prepare() or a successful load().
        done = 0;
    }
    int32_t presented = 0;
    // Checked between steps because any of them may end the screen or deactivate the program.
    auto stillRunning = [this] { return !done && !quitRequested && appActive; };
    while (!done) {
        endIfAsked();
        if (quitRequested)
            break;
        WindowEvent event;
        // While inactive the loop sleeps until a message arrives.
        if (appActive ? events().poll(event) : events().wait(event)) {
            windowProc(event);
            continue;
        }
        if (quitRequested || !appActive)
            continue;

        // An opener that has ended is reaped here whatever screen runs.
        reapViewers();
        pollInput();
        if (stillRunning())
            handleInput();
        if (stillRunning())
            update();
        if (stillRunning())
            render();

        if (appActive)
            presented = frameTarget ? frameTarget->present() : presentGraphics();
        if (presented == DEVICE_LOST && appActive) {
            // Stays 0 unless the device can be reset and restore() succeeds, so the loop sleeps in
            // wait() instead of drawing on a lost device.
            appActive = 0;
            presented = frameTarget ? frameTarget->testCooperativeLevel() : testGraphicsCooperativeLevel();
            if (presented == DEVICE_NOT_RESET) {
                if (int restored = restore(); restored != 0) {
                    failureCode_ = restored;
                    result = RESULT_CANCEL;
                    done = 1;
                    break;
                }
                appActive = 1;
            }
        }
        if (restoreRequested) {
            int restored = restore();
            // Cleared after the restore, so a request raised while it ran is dropped as well.
            restoreRequested = 0;
            if (restored != 0) {
                failureCode_ = restored;
                result = RESULT_CANCEL;
                done = 1;
                break;
            }
        }
    }
    return result;
}

} // namespace vx
