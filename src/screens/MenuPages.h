#pragma once
// The pages the menus open, registered by the code that builds them. A page
// whose creator is empty does not exist in this program yet: the thumb or
// button that would open it stays disabled.

#include <cstdint>
#include <functional>
#include <memory>

namespace vx {

class MenuScreen;
class Screen;

struct MenuPages {
    std::function<std::unique_ptr<MenuScreen>(int32_t aircraft)> aircraft;
    // The page updates the photo flag it is given.
    std::function<std::unique_ptr<MenuScreen>(int32_t landscape, bool& photo, bool photoAllowed)> landscape;
    std::function<std::unique_ptr<MenuScreen>(int32_t controller, bool autoStart)> controllerWizard;
    std::function<std::unique_ptr<MenuScreen>()> wind;
    std::function<std::unique_ptr<MenuScreen>()> failures;
    std::function<std::unique_ptr<MenuScreen>(bool withThumbs)> graphics;
    std::function<std::unique_ptr<MenuScreen>()> sound;
    std::function<std::unique_ptr<MenuScreen>()> keyAssignment;
    // The one-pilot flight with the stored aircraft and landscape.
    std::function<std::unique_ptr<Screen>()> singlePilotFlight;
};

extern MenuPages menuPages;

} // namespace vx
