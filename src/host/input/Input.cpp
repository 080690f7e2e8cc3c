/*
 * Turns SDL's events and joystick queries into device snapshots. One tracker per input system, fed
 * by an SDL event watch, holds key and button states and the focus. Keyboard and mouse devices
 * read from it, while controllers query SDL directly and use it only for the focus. Each device
 * passes its acquisition check before it hands out a state, so a foreground device reports a focus
 * loss as a result code at its next read. A device has to be acquired before it is read, and
 * acquired again after a loss.
 */
#include "host/input/Input.h"

#include "host/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace vx {

// ---------------------------------------------------------------------------
// Conversions

int scaleControllerAxis(int raw)
{
    // Linear over SDL's whole range, rounded to nearest, so both ends and the
    // rest position land exactly on -1000, 1000 and 0.
    const long long offset = std::clamp(raw, -32768, 32767) + 32768LL;
    // Adding 32767, half the divisor, rounds to nearest. For raw 16384 the offset is 49152, and
    // (98304000 + 32767) / 65535 gives 1500, so the result is 500. Raw 0 gives 1000 - 1000 = 0.
    return static_cast<int>((offset * 2000 + 32767) / 65535) - 1000;
}

// SDL combines direction bits, so a diagonal is a value of its own: up (1) with right (2) arrives
// as 3, SDL_HAT_RIGHTUP, and gives 4500.
uint32_t hatAngleFromSdl(int sdlHat)
{
    switch (sdlHat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return HAT_CENTRED; // centred, or opposite directions at once
    }
}

int mouseButtonIndexFromSdl(int sdlButton)
{
    // SDL numbers middle before right; the reporting order has right second.
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
    default:
        // From the side buttons on, SDL's numbers are one above the index: SDL_BUTTON_X1 (4) gives
        // 3 and button 8 gives 7, the last slot. Higher numbers have no slot and give -1.
        if (sdlButton >= SDL_BUTTON_X1 && sdlButton <= MOUSE_BUTTON_COUNT)
            return sdlButton - 1;
        return -1;
    }
}

namespace {

// ---------------------------------------------------------------------------
// Event tracking: key and button states and the window focus are followed
// from the event stream as events enter the queue, so they are current after
// every pump, whoever drains the queue.

struct InputTracker {
    Uint32 windowId = 0; // 0 follows every window
    bool focused = true;
    // Only ever counts up. Each Acquisition compares it with its own mark, so several devices can
    // notice the same loss independently.
    uint32_t focusLosses = 0;
    std::array<uint8_t, KEY_CODE_COUNT> keys{};
    // Keys that went down since the keyboard was last read: a tap whose press
    // and release both come between two reads still reads as down once.
    std::array<uint8_t, KEY_CODE_COUNT> keyPresses{};
    MouseState mouse;
    // Buttons that went down since the mouse was last read: a click whose
    // press and release both come between two reads still reads as down once.
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mousePresses{};

    // Filters the window events, so focus changes of other windows do not count as ours.
    bool concerns(Uint32 id) const { return windowId == 0 || id == windowId; }

    void loseFocus()
    {
        focused = false;
        ++focusLosses;
        // Keys released while another program has the focus never reach us.
        keys.fill(0);
        // Pending presses go too, otherwise a tap from before the loss would show up at the first
        // read after the focus returns.
        keyPresses.fill(0);
        mouse.buttons.fill(0);
        mousePresses.fill(0);
    }

    // Lays the pending presses over the current state, then forgets them. Pressed and released
    // between two reads, a key has keys 0 but keyPresses 1, so it reads INPUT_DOWN now and 0 next
    // time. The marks belong to the tracker, so a read clears them for every device that shares
    // it.
    std::array<uint8_t, KEY_CODE_COUNT> takeKeys()
    {
        std::array<uint8_t, KEY_CODE_COUNT> state = keys;
        for (size_t k = 0; k < state.size(); ++k)
            if (keyPresses[k])
                state[k] = INPUT_DOWN;
        keyPresses.fill(0);
        return state;
    }

    // Same scheme as takeKeys, for the mouse buttons.
    MouseState takeMouse()
    {
        MouseState state = mouse;
        for (int b = 0; b < MOUSE_BUTTON_COUNT; ++b)
            if (mousePresses[size_t(b)])
                state.buttons[size_t(b)] = INPUT_DOWN;
        mousePresses.fill(0);
        return state;
    }

    // SDL calls this for each event added to the queue. It is static because SDL takes a plain
    // function pointer, and the tracker travels in userData.
    static int SDLCALL watch(void* userData, SDL_Event* event)
    {
        auto* self = static_cast<InputTracker*>(userData);
        switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Code 0 means that the scancode has no key code here, so the event is skipped.
            if (const uint8_t code = keyCodeFromScancode(event->key.keysym.scancode)) {
                const bool down = event->type == SDL_KEYDOWN;
                // Repeats still set the state, so a key held while the focus returns reads as down
                // again once its repeats arrive.
                self->keys[code] = down ? INPUT_DOWN : 0;
                // A held key's repeats are no new presses.
                if (down && !event->key.repeat)
                    self->keyPresses[code] = 1;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = mouseButtonIndexFromSdl(event->button.button);
            if (index >= 0) {
                const bool down = event->type == SDL_MOUSEBUTTONDOWN;
                self->mouse.buttons[size_t(index)] = down ? INPUT_DOWN : 0;
                if (down)
                    self->mousePresses[size_t(index)] = 1;
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (!self->concerns(event->window.windowID))
                break;
            // A loss counts only while focused, so a second loss event in a row does not raise
            // focusLosses again. Gaining the focus leaves the count alone, which lets a device
            // still find out about a loss that is already over.
            if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                self->focused = true;
            else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST && self->focused)
                self->loseFocus();
            break;
        default:
            break;
        }
        // SDL ignores what an event watch returns; the event stays in the queue either way.
        return 1;
    }
};

// Acquisition of one device. A foreground device is lost at every focus loss
// and then reads INPUT_ERR_INPUT_LOST once, like a device taken away.
class Acquisition {
public:
    Acquisition(std::shared_ptr<InputTracker> tracker, bool foreground)
        : tracker_(std::move(tracker)), foreground_(foreground) {}

    int acquire()
    {
        // The loss mark is deliberately left as it is here: if a focus loss is still unreported,
        // refreshing the mark would hide it from check.
        if (acquired_)
            return INPUT_NO_EFFECT;
        if (foreground_ && !tracker_->focused)
            return INPUT_ERR_OTHER_APP_HAS_PRIORITY;
        acquired_ = true;
        // Only losses after this point count against this acquisition.
        lossMark_ = tracker_->focusLosses;
        return INPUT_OK;
    }

    void release() { acquired_ = false; }
    bool acquired() const { return acquired_; }

    // Every state read goes through this. With a mark of 2 and focusLosses at 3, a foreground
    // device gets INPUT_ERR_INPUT_LOST and is released, so later calls give INPUT_ERR_NOT_ACQUIRED
    // until acquire succeeds. Comparing counts, not the focused flag, also catches a loss and
    // return between two reads.
    int check()
    {
        if (!acquired_)
            return INPUT_ERR_NOT_ACQUIRED;
        if (foreground_ && lossMark_ != tracker_->focusLosses) {
            acquired_ = false;
            return INPUT_ERR_INPUT_LOST;
        }
        return INPUT_OK;
    }

    const InputTracker& tracker() const { return *tracker_; }
    InputTracker& tracker() { return *tracker_; }

private:
    // Shared, so the tracker lives as long as any device that uses it.
    std::shared_ptr<InputTracker> tracker_;
    bool foreground_;
    bool acquired_ = false;
    uint32_t lossMark_ = 0;
};

// ---------------------------------------------------------------------------
// Devices

class SdlKeyboard : public KeyboardDevice {
public:
    // The keyboard is always a foreground device.
    explicit SdlKeyboard(std::shared_ptr<InputTracker> tracker) : acquisition_(std::move(tracker), true) {}

    int acquire() override { return acquisition_.acquire(); }
    void unacquire() override { acquisition_.release(); }

    int readState(std::array<uint8_t, KEY_CODE_COUNT>& keys) override
    {
        const int result = acquisition_.check();
        // On failure keys is left untouched, and the pending presses are not consumed.
        if (result < 0)
            return result;
        keys = acquisition_.tracker().takeKeys();
        return INPUT_OK;
    }

private:
    Acquisition acquisition_;
};

class SdlMouse : public MouseDevice {
public:
    SdlMouse(std::shared_ptr<InputTracker> tracker, SDL_Window* window, bool foreground, bool exclusive)
        : acquisition_(std::move(tracker), foreground), window_(window), exclusive_(exclusive) {}
    // Gives back a grab that is still held, so the window must still exist when an exclusive mouse
    // is destroyed.
    ~SdlMouse() override { unacquire(); }

    int acquire() override
    {
        const int result = acquisition_.acquire();
        // Only a fresh acquisition takes the grab; INPUT_NO_EFFECT and failures change nothing.
        // Without a window, exclusive has no effect.
        if (result == INPUT_OK && exclusive_ && window_) {
            SDL_SetWindowMouseGrab(window_, SDL_TRUE);
            grabbed_ = true;
        }
        return result;
    }

    void unacquire() override
    {
        // A device lost with the focus still holds its grab until released here.
        if (grabbed_)
            SDL_SetWindowMouseGrab(window_, SDL_FALSE);
        grabbed_ = false;
        acquisition_.release();
    }

    int readState(MouseState& state) override
    {
        const int result = acquisition_.check();
        if (result < 0)
            return result;
        state = acquisition_.tracker().takeMouse();
        return INPUT_OK;
    }

private:
    Acquisition acquisition_;
    SDL_Window* window_;
    bool exclusive_;
    bool grabbed_ = false;
};

// Owns the opened joystick and closes it on destruction. It is always a foreground device, and its
// state comes from SDL's joystick calls, not from the tracker.
class SdlController : public ControllerDevice {
public:
    SdlController(std::shared_ptr<InputTracker> tracker, SDL_Joystick* joystick, ControllerInstance instance)
        : acquisition_(std::move(tracker), true), joystick_(joystick), instance_(std::move(instance))
    {
        // SDL reports errors as negative counts, which become 0, and counts above the array sizes
        // are cut: a pad with 40 buttons shows 32. The loops in readState rely on these limits to
        // stay inside ControllerState.
        caps_.axisCount = std::clamp(SDL_JoystickNumAxes(joystick_), 0, CONTROLLER_AXIS_COUNT);
        caps_.buttonCount = std::clamp(SDL_JoystickNumButtons(joystick_), 0, CONTROLLER_BUTTON_COUNT);
        caps_.hatCount = std::clamp(SDL_JoystickNumHats(joystick_), 0, CONTROLLER_HAT_COUNT);
    }
    ~SdlController() override { SDL_JoystickClose(joystick_); }

    int acquire() override
    {
        // Tested before the focus, so an unplugged device reports INPUT_ERR_UNPLUGGED even if the
        // window lacks the focus.
        if (!SDL_JoystickGetAttached(joystick_))
            return INPUT_ERR_UNPLUGGED;
        return acquisition_.acquire();
    }

    void unacquire() override { acquisition_.release(); }

    // Refreshes SDL's joystick state, which readState itself does not do. A loss reported here is
    // used up: a readState right after it gives INPUT_ERR_NOT_ACQUIRED.
    int poll() override
    {
        SDL_JoystickUpdate();
        return attachedCheck();
    }

    int readState(ControllerState& state) override
    {
        const int result = attachedCheck();
        if (result < 0)
            return result;
        // Starting from a default state leaves absent axes at 0, absent hats centred and absent
        // buttons up.
        state = ControllerState{};
        for (int i = 0; i < caps_.axisCount; ++i)
            state.axes[i] = scaleControllerAxis(SDL_JoystickGetAxis(joystick_, i));
        for (int i = 0; i < caps_.hatCount; ++i)
            state.hats[i] = hatAngleFromSdl(SDL_JoystickGetHat(joystick_, i));
        for (int i = 0; i < caps_.buttonCount; ++i)
            state.buttons[i] = SDL_JoystickGetButton(joystick_, i) ? INPUT_DOWN : 0;
        return INPUT_OK;
    }

    ControllerCaps caps() const override { return caps_; }
    ControllerInstance info() const override { return instance_; }

private:
    // Treats unplugging like a focus loss: an acquired device is released and reports
    // INPUT_ERR_INPUT_LOST once, then INPUT_ERR_NOT_ACQUIRED. Only when it is attached does the
    // focus check follow.
    int attachedCheck()
    {
        if (!SDL_JoystickGetAttached(joystick_)) {
            if (!acquisition_.acquired())
                return INPUT_ERR_NOT_ACQUIRED;
            acquisition_.release();
            return INPUT_ERR_INPUT_LOST;
        }
        return acquisition_.check();
    }

    Acquisition acquisition_;
    SDL_Joystick* joystick_;
    ControllerInstance instance_;
    ControllerCaps caps_;
};

// ---------------------------------------------------------------------------
// The system

class SdlInputSystem : public InputSystem {
public:
    SdlInputSystem(SDL_Window* window, bool joysticksReady)
        : window_(window), joysticksReady_(joysticksReady), tracker_(std::make_shared<InputTracker>())
    {
        if (window_) {
            tracker_->windowId = SDL_GetWindowID(window_);
            // Drivers without a window manager never report the focus; only
            // another window holding it means ours lacks it.
            SDL_Window* focus = SDL_GetKeyboardFocus();
            tracker_->focused = focus == nullptr || focus == window_;
        }
        // Keys and buttons already down before the first event seen.
        int scancodeCount = 0;
        const Uint8* scancodes = SDL_GetKeyboardState(&scancodeCount);
        for (int i = 0; i < scancodeCount; ++i) {
            const uint8_t code = keyCodeFromScancode(i);
            // Sets only the state, not keyPresses, so a key released before the first read is not
            // reported as a tap.
            if (scancodes[i] && code != KEYCODE_NONE)
                tracker_->keys[code] = INPUT_DOWN;
        }
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        for (int sdlButton = SDL_BUTTON_LEFT; sdlButton <= MOUSE_BUTTON_COUNT; ++sdlButton) {
            const int index = mouseButtonIndexFromSdl(sdlButton);
            // SDL_BUTTON turns a button number into its mask bit: the right button, number 3, is
            // tested with 1 << 2 and stored at index 1.
            if (index >= 0 && (buttons & SDL_BUTTON(sdlButton)))
                tracker_->mouse.buttons[index] = INPUT_DOWN;
        }
        // SDL keeps this raw pointer, so the destructor has to remove the same function and
        // pointer pair while the tracker is alive.
        SDL_AddEventWatch(&InputTracker::watch, tracker_.get());
    }

    ~SdlInputSystem() override
    {
        // The watch goes first, so no event reaches the tracker during the shutdown. Each quit
        // then balances one successful SDL_InitSubSystem in create.
        SDL_DelEventWatch(&InputTracker::watch, tracker_.get());
        if (joysticksReady_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    int enumerateControllers(std::vector<ControllerInstance>& out, int limit) override
    {
        out.clear();
        if (!joysticksReady_)
            return INPUT_ERR_GENERIC;
        SDL_JoystickUpdate(); // picks up devices plugged in since the last look
        const int count = SDL_NumJoysticks();
        // The limit applies to accepted devices, so one skipped below does not use up a place.
        for (int i = 0; i < count && static_cast<int>(out.size()) < limit; ++i) {
            ControllerInstance instance;
            instance.instanceId = SDL_JoystickGetDeviceInstanceID(i);
            // A negative id means SDL no longer has a valid device at this index.
            if (instance.instanceId < 0)
                continue;
            const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
            std::memcpy(instance.productGuid.data(), guid.data, instance.productGuid.size());
            if (const char* name = SDL_JoystickNameForIndex(i))
                instance.productName = name;
            out.push_back(std::move(instance));
        }
        return INPUT_OK;
    }

    int createKeyboard(std::unique_ptr<KeyboardDevice>& out) override
    {
        out = std::make_unique<SdlKeyboard>(tracker_);
        return INPUT_OK;
    }

    int createMouse(bool foreground, bool exclusive, std::unique_ptr<MouseDevice>& out) override
    {
        out = std::make_unique<SdlMouse>(tracker_, window_, foreground, exclusive);
        return INPUT_OK;
    }

    // Looks the device up by instance id, because SDL's device indices shift when controllers come
    // and go. On failure out keeps its old value.
    int createController(const ControllerInstance& instance, std::unique_ptr<ControllerDevice>& out) override
    {
        if (!joysticksReady_)
            return INPUT_ERR_NOT_INITIALIZED;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != instance.instanceId)
                continue;
            SDL_Joystick* joystick = SDL_JoystickOpen(i);
            if (!joystick)
                return INPUT_ERR_GENERIC;
            // The new device takes over the joystick handle and will close it.
            out = std::make_unique<SdlController>(tracker_, joystick, instance);
            return INPUT_OK;
        }
        return INPUT_ERR_NOT_FOUND;
    }

    bool hasFocus() const override { return tracker_->focused; }

private:
    SDL_Window* window_;
    bool joysticksReady_;
    std::shared_ptr<InputTracker> tracker_;
};

} // namespace

int InputSystem::create(Window* window, std::unique_ptr<InputSystem>& out)
{
    // An input system already held in out is destroyed first, so its watch and subsystems are gone
    // before new ones start.
    out.reset();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return INPUT_ERR_GENERIC;
    // Focus is handled by acquisition here; SDL must not drop controller
    // updates on its own while no window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A failure here is not fatal: keyboard and mouse still work, while the controller calls
    // return errors.
    const bool joysticksReady = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    out = std::make_unique<SdlInputSystem>(window ? window->sdlWindow() : nullptr, joysticksReady);
    return INPUT_OK;
}

} // namespace vx
