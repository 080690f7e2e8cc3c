#pragma once
// The frame loop sleeps until the next window message while the program is
// inactive, so a page that must end after a time (the exit picture, the
// display-mode question) would wait for ever behind a minimised window. While
// installed, this source keeps waking up, and once the deadline has passed it
// ends the page itself and hands the loop a harmless paint message.

#include "host/window/WindowEvents.h"

#include <cstdint>
#include <functional>

namespace vx {

class DeadlineEventSource : public EventSource {
public:
    // Installs itself as the frame loop's source until destroyed.
    // `deadline` runs once, the first time a wait reaches `endMillis`.
    DeadlineEventSource(uint32_t endMillis, std::function<void()> deadline);
    ~DeadlineEventSource() override;
    DeadlineEventSource(const DeadlineEventSource&) = delete;
    DeadlineEventSource& operator=(const DeadlineEventSource&) = delete;

    bool poll(WindowEvent& event) override;
    bool wait(WindowEvent& event) override;

private:
    EventSource* inner_;
    EventSource* previous_;
    uint32_t endMillis_;
    std::function<void()> deadline_;
};

// The pages' deadlines: true once `now` has reached `end` (wrap-safe).
bool deadlineReached(uint32_t now, uint32_t end);

} // namespace vx
