/*
 * Wraps the event source found at construction and restores it at destruction, so nested instances
 * must be destroyed in reverse order. Until the deadline callback has run, wait() polls every 20
 * ms instead of blocking; afterwards it passes waits straight on.
 */
#include "screens/DeadlineEventSource.h"

#include "screens/PageClock.h"
#include "shell/Screen.h"


namespace vx {

namespace {

constexpr uint32_t WAKE_INTERVAL_MS = 20;

EventSource& systemEvents()
{
    static SystemEventSource system;
    return system;
}

} // namespace

// The signed difference survives counter wrap: now 5 and end 0xFFFFFFFB differ by 10, so it is
// reached. Both times must lie within 2^31 ms of each other.
bool deadlineReached(uint32_t now, uint32_t end) { return int32_t(now - end) >= 0; }

DeadlineEventSource::DeadlineEventSource(uint32_t endMillis, std::function<void()> deadline)
    : inner_(eventSource ? eventSource : &systemEvents()), previous_(eventSource), endMillis_(endMillis),
      deadline_(std::move(deadline))
{
    eventSource = this;
}

DeadlineEventSource::~DeadlineEventSource() { eventSource = previous_; }

bool DeadlineEventSource::poll(WindowEvent& event) { return inner_->poll(event); }

bool DeadlineEventSource::wait(WindowEvent& event)
{
    for (;;) {
        if (inner_->poll(event))
            return true;
        if (deadline_ && deadlineReached(pageMillis(), endMillis_)) {
            // Cleared before the call, so a wait started from inside the callback cannot run it a
            // second time.
            auto end = std::move(deadline_);
            deadline_ = nullptr;
            end();
            event = WindowEvent{WindowMessage::PAINT};
            return true;
        }
        if (!deadline_)
            return inner_->wait(event);
        pagePause(WAKE_INTERVAL_MS);
    }
}

} // namespace vx
