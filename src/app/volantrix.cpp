// The simulator: start-up runs the main menu, shut-down the exit picture.
#include "host/window/MessageBox.h"
#include "screens/AircraftSelectScreen.h"
#include "screens/ExitPictureScreen.h"
#include "screens/FailuresScreen.h"
#include "screens/GraphicsScreen.h"
#include "screens/KeyAssignmentScreen.h"
#include "screens/LandscapeSelectScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/MenuPages.h"
#include "screens/MessageScreen.h"
#include "screens/SetupWizardScreen.h"
#include "screens/SinglePilotFlightScreen.h"
#include "screens/SoundScreen.h"
#include "screens/WindScreen.h"
#include "shell/Globals.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "world/PhysicsWorld.h"

// Wires the pages together, then hands control to runSimulator. The pages are registered as
// factories that build a new object on each call, so no screen is constructed here. The
// assignments come first because runSimulator does not return until the session is over.
int main()
{
    vx::menuPages.singlePilotFlight = [] { return std::make_unique<vx::SinglePilotFlightScreen>(); };
    vx::menuPages.aircraft = [](int32_t aircraft) { return std::make_unique<vx::AircraftSelectScreen>(aircraft); };
    // The page receives the address of the caller's flag, not a copy, so that flag has to stay
    // alive for as long as the page uses it.
    vx::menuPages.landscape = [](int32_t landscape, bool& photo, bool photoAllowed) {
        return std::make_unique<vx::LandscapeSelectScreen>(landscape, &photo, photoAllowed);
    };
    vx::menuPages.keyAssignment = [] { return std::make_unique<vx::KeyAssignmentScreen>(); };
    vx::menuPages.controllerWizard = [](int32_t controller, bool autoStart) {
        return std::make_unique<vx::SetupWizardScreen>(controller, autoStart);
    };
    vx::menuPages.wind = [] { return std::make_unique<vx::WindScreen>(); };
    vx::menuPages.failures = [] { return std::make_unique<vx::FailuresScreen>(); };
    vx::menuPages.graphics = [](bool withThumbs) { return std::make_unique<vx::GraphicsScreen>(withThumbs); };
    vx::menuPages.sound = [] { return std::make_unique<vx::SoundScreen>(); };
    vx::StartupConfig config;
    config.firstScreen = [] { return std::make_unique<vx::MainMenuScreen>(); };
    config.exitScreen = [] { return std::make_unique<vx::ExitPictureScreen>(); };
    // The text is looked up when the callback runs, not when it is registered. The page lives on
    // the callback's stack and is run to its end there, so the caller waits until the message has
    // been dismissed.
    config.messagePage = [](int textNumber) {
        vx::MessageScreen page(vx::text(textNumber));
        // Without a usable graphics device the page cannot show: a message box instead.
        if (page.run() == vx::RESULT_CANCEL)
            vx::showMessageBox(vx::mainWindow, vx::MessageBoxRequest{vx::text(0), vx::text(textNumber),
                                                                     vx::MESSAGE_ERROR, vx::BUTTONS_OK});
    };
    // The physics library lives as long as the program, across every flight.
    vx::initPhysicsLibrary();
    // The result is held in a variable so that the physics library can be closed after the
    // simulator has returned and before the exit code is passed on.
    const int result = vx::runSimulator(config);
    vx::closePhysicsLibrary();
    return result;
}
