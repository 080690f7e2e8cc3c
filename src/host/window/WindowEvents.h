#pragma once
// The messages the window procedure handles, taken from the window system's
// event queue, and a scripted source that tests drive the frame loop with.

#include <deque>

namespace vx {

enum class WindowMessage {
    CLOSE,        // the user asked to close the window
    SIZE,         // the client size changed (width, height); a finished resize
    MINIMISE,
    RESTORE,      // back from minimised or maximised
    FOCUS_GAINED,
    FOCUS_LOST,
    PAINT,
    MOUSE_MOVE,   // x, y in client pixels
};

struct WindowEvent {
    WindowMessage message = WindowMessage::PAINT;
    int x = 0, y = 0;
    int width = 0, height = 0;
};

class EventSource {
public:
    virtual ~EventSource() = default;
    // Takes the next message without waiting; false when there is none.
    virtual bool poll(WindowEvent& event) = 0;
    // Waits for the next message; false when waiting failed or the program
    // was asked to end.
    virtual bool wait(WindowEvent& event) = 0;
};

// The SDL event queue. Events that are not window messages (keys, buttons,
// controllers) are left to SDL's own state tables, which input reads.
class SystemEventSource : public EventSource {
public:
    bool poll(WindowEvent& event) override;
    bool wait(WindowEvent& event) override;
};

// Hands out queued messages; waiting on an empty script gives CLOSE, so a
// loop that sleeps on it always ends. Counts the calls for tests.
class ScriptedEventSource : public EventSource {
public:
    void push(const WindowEvent& event) { script_.push_back(event); }
    void push(WindowMessage message) { script_.push_back(WindowEvent{message}); }
    bool poll(WindowEvent& event) override;
    bool wait(WindowEvent& event) override;
    int polls = 0, waits = 0;
    bool empty() const { return script_.empty(); }

private:
    std::deque<WindowEvent> script_;
};

} // namespace vx
