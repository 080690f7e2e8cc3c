#pragma once
// Drives the transmitter set-up wizard frame by frame with real key and mouse
// events on the shared window and the scripted page clock, and ends the
// pages it hands over to (calibration, key assignment) with a click or
// Escape in their third frame.

#include "page_fixture.h"
#include "screens/SetupWizardScreen.h"

#include <functional>

namespace vx::test {

class WizardDriver {
public:
    WizardDriver(InputDevices* input, ScriptedFrames& frames, SDL_Window* window)
        : input_(input), frames_(frames), window_(window)
    {
    }

    void start(SetupWizardScreen& w)
    {
        w.prepare();
        ASSERT_EQ(w.load(), 0);
        frame(w);
    }

    // One frame of the page's loop: input, then time, update and drawing.
    void frame(SetupWizardScreen& w)
    {
        w.pollInput();
        w.handleInput();
        if (w.done)
            return;
        scriptedNow += 20;
        w.update();
        w.render();
    }

    // Frames until `ready` holds; false when it never did.
    bool frameUntil(SetupWizardScreen& w, const std::function<bool()>& ready, int limit = 300)
    {
        for (int i = 0; i < limit && !w.done; ++i) {
            if (ready())
                return true;
            frame(w);
        }
        return ready();
    }

    void click(SetupWizardScreen& w, const ScreenElement& e)
    {
        int x, y;
        elementCentre(e, x, y);
        input_->setMousePosition(x, y);
        pushLeftTo(window_, true);
        frame(w);
        pushLeftTo(window_, false);
        input_->pollMouse();
    }

    void pressEscape(SetupWizardScreen& w)
    {
        pushKeyTo(window_, SDL_SCANCODE_ESCAPE, true);
        frame(w);
        pushKeyTo(window_, SDL_SCANCODE_ESCAPE, false);
        input_->pollKeyboard();
    }

    // The next page handed over to is clicked at (fx, fy) of the screen in its
    // third frame; a page that does not end gives up by a quit request.
    void endNextPageByClick(float fx, float fy)
    {
        const int start = frames_.presents;
        frames_.script = [this, start, fx, fy](int n) {
            const int k = n - start;
            // The click that opened the page is still held.
            if (k == 1)
                pushLeftTo(window_, false);
            if (k == 3) {
                input_->setMousePosition(int(fx * SHARED_WIDTH), int(fy * SHARED_HEIGHT));
                pushLeftTo(window_, true);
            }
            if (k == 5)
                pushLeftTo(window_, false);
            if (k > 400)
                quitRequested = 1;
        };
    }

    void endNextPageByEscape()
    {
        const int start = frames_.presents;
        frames_.script = [this, start](int n) {
            const int k = n - start;
            if (k == 1)
                pushLeftTo(window_, false);

            if (k == 3)
                pushKeyTo(window_, SDL_SCANCODE_ESCAPE, true);
            if (k == 5)
                pushKeyTo(window_, SDL_SCANCODE_ESCAPE, false);
            if (k > 400)
                quitRequested = 1;
        };
    }

    // The OK and Cancel buttons of the calibration page and the key assignment page's OK.
    static constexpr float CALIBRATION_OK_X = 0.62f, CALIBRATION_CANCEL_X = 0.38f, KEYS_OK_X = 0.8f;
    static constexpr float PAGE_BUTTON_Y = 0.8875f;

private:
    InputDevices* input_;
    ScriptedFrames& frames_;
    SDL_Window* window_;
};

} // namespace vx::test
