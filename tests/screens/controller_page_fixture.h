#pragma once
// Pages that read controllers: the page fixture with one SDL virtual stick
// attached and enumerated, and pixel counts over an element's rectangle.

#include "page_fixture.h"
#include "platform/Canvas.h"
#include "shell/KeyAction.h"
#include "shell/input_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// Pixels of the element's rectangle (back-buffer pixels of the shared device) that pass `test`.
template <class Test>
int pixelsIn(const std::vector<uint32_t>& pixels, const ScreenElement& e, Test test)
{
    int count = 0;
    const int x0 = int(e.elementX() * SHARED_WIDTH), y0 = int(e.elementY() * SHARED_HEIGHT);
    const int x1 = int((e.elementX() + e.elementWidth()) * SHARED_WIDTH);
    const int y1 = int((e.elementY() + e.elementHeight()) * SHARED_HEIGHT);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(pixels[size_t(y) * SHARED_WIDTH + size_t(x)]) ? 1 : 0;
    return count;
}

// A virtual stick attached before the page's devices enumerate it.
class StickPageTest : public PageTest {
protected:
    void attachStick(const std::string& name)
    {
        stick = std::make_unique<VirtualStick>(name);
        ASSERT_TRUE(stick->ok()) << SDL_GetError();
        ASSERT_EQ(input->initJoysticks(), INPUT_OK);
        joystick = findController(*input, stick->name());
        ASSERT_GE(joystick, 0);
        controller = FIRST_GAME_CONTROLLER + joystick;
    }
    void TearDown() override
    {
        if (input)
            input->releaseJoysticks();
        stick.reset();
        PageTest::TearDown();
    }

    std::unique_ptr<VirtualStick> stick;
    int joystick = -1, controller = -1;
};

} // namespace vx::test
