#pragma once
// The option pages on the shared device: their pixels against the bare menu
// base, screenshots beside the build's content, slider drags and clicks with
// real mouse button events, and every stored setting by its name.

#include "page_fixture.h"

#include "widgets/ImageSlider.h"

#include <cstdio>
#include <map>

namespace vx::test {

// Every stored value of the settings as text, keyed "Group/Name".
inline std::map<std::string, std::string> storedValues(Settings& s)
{
    class Recorder : public SettingsVisitor {
    public:
        Recorder(std::map<std::string, std::string>& out, std::string group) : out_(out), group_(std::move(group)) {}
        void intValue(const char* name, int32_t& field) override { put(name, std::to_string(field)); }
        void floatValue(const char* name, float& field) override
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", double(field));
            put(name, text);
        }
        void boolValue(const char* name, bool& field) override { put(name, field ? "1" : "0"); }
        void textValue(const char* name, std::string& field) override { put(name, field); }

    private:
        void put(const char* name, const std::string& value) { out_[group_ + "/" + name] = value; }
        std::map<std::string, std::string>& out_;
        std::string group_;
    };
    std::map<std::string, std::string> values;
    for (int g = 0; g < SETTINGS_GROUP_COUNT; ++g) {
        Recorder recorder(values, settingsGroupName(g));
        s.visitGroup(g, recorder);
    }
    return values;
}

// The names whose values differ, with the new value.
inline std::map<std::string, std::string> changedValues(const std::map<std::string, std::string>& before,
                                                        const std::map<std::string, std::string>& after)
{
    std::map<std::string, std::string> changed;
    for (const auto& [name, value] : after) {
        auto old = before.find(name);
        if (old == before.end() || old->second != value)
            changed[name] = value;
    }
    return changed;
}

// A 32-bit bottom-up BMP of the back buffer beside the content folder; the path is printed.
inline std::string saveScreenshot(const std::string& name, const std::vector<uint32_t>& pixels, int width = SHARED_WIDTH,
                                  int height = SHARED_HEIGHT)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VOLANTRIX_CONTENT_DIR).parent_path() / "screenshots";
    std::error_code error;
    fs::create_directories(dir, error);
    const fs::path file = dir / (name + ".bmp");
    std::vector<uint8_t> bytes;
    auto put16 = [&](uint32_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const uint32_t imageSize = uint32_t(width) * uint32_t(height) * 4;
    put16(0x4D42);
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(32);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            put32(pixels[size_t(y) * size_t(width) + size_t(x)]);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::printf("screenshot: %s\n", file.c_str());
    return file.string();
}

// A rectangle in back-buffer fractions.
struct Fractions {
    float x, y, w, h;
};

// Pixels inside the rectangle that differ between two frames.
inline int changedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Fractions& r)
{
    const int x0 = int(r.x * SHARED_WIDTH), y0 = int(r.y * SHARED_HEIGHT);
    const int x1 = int((r.x + r.w) * SHARED_WIDTH), y1 = int((r.y + r.h) * SHARED_HEIGHT);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += (a[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF) != (b[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF);
    return n;
}

// The sum of the three colour channels over a rectangle: how bright it is drawn.
inline long brightness(const std::vector<uint32_t>& pixels, const Fractions& r)
{
    const int x0 = int(r.x * SHARED_WIDTH), y0 = int(r.y * SHARED_HEIGHT);
    const int x1 = int((r.x + r.w) * SHARED_WIDTH), y1 = int((r.y + r.h) * SHARED_HEIGHT);
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = pixels[size_t(y) * SHARED_WIDTH + size_t(x)];
            sum += long((p >> 16) & 0xFF) + long((p >> 8) & 0xFF) + long(p & 0xFF);
        }
    return sum;
}

// The bare base of a page (its background, title, thumbs, OK and Cancel) with the same parts shown.
class BareMenuPage : public MenuScreen {
public:
    BareMenuPage(bool thumbs, const char* background)
    {
        showThumbs_ = thumbs;
        backgroundFile_ = background;
    }
};

class OptionPageTest : public PageTest {
protected:
    // The page as its run starts it, with one frame of time behind it.
    void open(MenuScreen& page)
    {
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        tick(page, 20);
    }
    // Escape pressed for one frame of the page.
    void escapeIn(MenuScreen& page)
    {
        press(SDL_SCANCODE_ESCAPE);
        frame(page);
        release(SDL_SCANCODE_ESCAPE);
        settle();
    }
    // The frame of a page as drawn now.
    std::vector<uint32_t> frameOf(MenuScreen& page)
    {
        page.render();
        return readBackBuffer(*graphics);
    }
    std::vector<uint32_t> bareFrame(bool thumbs, const char* background = "background.bmp")
    {
        BareMenuPage bare(thumbs, background);
        bare.prepare();
        EXPECT_EQ(bare.load(), 0);
        return frameOf(bare);
    }
    // A frame of input and time: polls, handles, 20 ms pass and the page updates.
    void frame(MenuScreen& page)
    {
        frameInput(page);
        tick(page, 20);
    }
    // The left button pressed over a point in fractions for one frame, released the next.
    void clickAt(MenuScreen& page, float fx, float fy)
    {
        // In pixels of the device in use, which a display-mode change replaces.
        input->setMousePosition(int(fx * float(graphicsDevice->screenWidth())),
                                int(fy * float(graphicsDevice->screenHeight())));
        pressLeft();
        frame(page);
        releaseLeft();
        frame(page);
    }
    void clickCentre(MenuScreen& page, const ScreenElement& e)
    {
        clickAt(page, e.elementX() + e.elementWidth() / 2, e.elementY() + e.elementHeight() / 2);
    }
    // Pressed at the slider's middle, dragged to a fraction of its width (0 left end, 1 right end), released.
    void drag(MenuScreen& page, const ImageSlider& slider, float along)
    {
        const float y = slider.elementY() + slider.elementHeight() / 2;
        input->setMousePosition(int((slider.elementX() + slider.elementWidth() / 2) * SHARED_WIDTH), int(y * SHARED_HEIGHT));
        pressLeft();
        frame(page);
        input->setMousePosition(int((slider.elementX() + along * slider.elementWidth()) * SHARED_WIDTH),
                                int(y * SHARED_HEIGHT));
        frame(page);
        releaseLeft();
        frame(page);
        input->setMousePosition(-100, -100);
    }
    // Escape pressed in the page's own frame loop: its result.
    int32_t escapeFromRun(MenuScreen& page)
    {
        frames.script = [&](int n) {
            if (n == 1)
                press(SDL_SCANCODE_ESCAPE);
        };
        const int32_t r = page.run();
        release(SDL_SCANCODE_ESCAPE);
        settle();
        frames.script = nullptr;
        return r;
    }
};

} // namespace vx::test
