#pragma once
// The credits: lines typed out one after another, an animated logo, and after
// 2.4 s a button with the product's web address that opens it in the browser.

#include "screens/MenuScreen.h"

namespace vx {

class AnimatedImage;
class TypewriterText;

inline constexpr uint32_t WEB_BUTTON_DELAY_MS = 2400;

class CreditsScreen : public MenuScreen {
public:
    CreditsScreen();
    ~CreditsScreen() override;

    int load() override;
    void unload() override;
    void handleInput() override;
    void update() override;
    void render() override;

    // The version line of a "Version" setting: "Volantrix Demo v 1.00" for 100.
    static std::string versionLine(int32_t version);

    TypewriterText* line(int i) const { return lines_[size_t(i)].get(); }
    AnimatedImage* logo() const { return logo_.get(); }
    Button* webButton() const { return webButton_.get(); }
    bool webButtonShown() const { return animationClock_ > WEB_BUTTON_DELAY_MS; }

private:
    std::unique_ptr<UiTexture> logoTexture_;
    std::unique_ptr<AnimatedImage> logo_;
    // The version line and lines 2 to 5.
    std::array<std::unique_ptr<TypewriterText>, 5> lines_;
    std::unique_ptr<Button> webButton_;
    const char* webAddress_;
    std::string version_;
};

} // namespace vx
