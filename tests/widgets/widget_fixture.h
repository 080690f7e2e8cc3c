/*
 * Gives widget tests a mouse, textures and pixel readback on top of the shared device. One set of
 * input devices serves all the tests of a binary, so SetUp and TearDown both release the button
 * and poll, leaving no press for the next test. Button events wait in SDL's queue until pollMouse
 * reads them, so one poll stands for one frame, while the mouse position is set directly.
 */
#pragma once
// Widgets on the shared 800 x 600 device, with input devices over its window
// and real SDL mouse-button events.

#include "shell/InputDevices.h"
#include "support/shared_device.h"
#include "widgets/UiTexture.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace vx::test {

inline InputDevices* sharedInput()
{
    // Runs once, and a failure is remembered as null, so later tests stop at the assertion in
    // SetUp. The devices are never deleted and last until the process ends.
    static InputDevices* input = [] {
        SharedDevice& s = sharedDevice();
        if (!s.window)
            return static_cast<InputDevices*>(nullptr);
        auto* devices = new InputDevices(s.window.get());
        if (devices->createDirectInput() != INPUT_OK || devices->initMouse(true, false) != INPUT_OK) {
            delete devices;
            return static_cast<InputDevices*>(nullptr);
        }
        return devices;
    }();
    return input;
}

class WidgetTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be checked
        // for here.
        if (HasFatalFailure())
            return;
        input = sharedInput();
        ASSERT_NE(input, nullptr);
        releaseLeft();
        input->pollMouse();
        // Off the screen, so no widget starts under the mouse.
        input->setMousePosition(-100, -100);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has failed, when input may still be null.
        if (input) {
            releaseLeft();
            input->pollMouse();
        }
    }

    void pushButton(bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(sharedDevice().window->sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // One frame each: the left button goes down, stays as it is, comes up.
    void pressLeft()
    {
        pushButton(true);
        input->pollMouse();
    }
    void holdFrame() { input->pollMouse(); }
    void releaseLeft()
    {
        pushButton(false);
        input->pollMouse();
    }
    void mouseAt(int x, int y) { input->setMousePosition(x, y); }

    // A texture of its own for an element, freed with the test.
    UiTexture* texture(uint32_t width, uint32_t height, uint32_t colour = 0xFFFFFFFF)
    {
        return texture(width, height, std::vector<uint32_t>(size_t(width) * height, colour));
    }
    UiTexture* texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
    {
        GfxTexture* t = makeTexture(device, width, height, texels);
        EXPECT_NE(t, nullptr);
        // The returned pointer stays valid as the vector grows, because only the unique_ptr moves.
        textures_.push_back(std::make_unique<UiTexture>(t, device));
        return textures_.back().get();
    }

    std::vector<uint32_t> screen() { return readBackBuffer(*graphics); }
    static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y)
    {
        // Drops the alpha byte, so expected colours are written as 0xRRGGBB. The position is not
        // checked and must lie on the screen.
        return pixels[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF;
    }

    InputDevices* input = nullptr;

private:
    std::vector<std::unique_ptr<UiTexture>> textures_;
};

} // namespace vx::test
