#include "launcher/Launcher.h"

#include "host/process/Process.h"
#include "host/window/MessageBox.h"
#include "host/window/Window.h"
#include "screens/ProductPage.h"

#include <filesystem>

namespace vx {

std::string simulatorBeside(const std::string& launcherPath)
{
    return (std::filesystem::path(launcherPath).parent_path() / "volantrix").string();
}

int runLauncher(const std::string& launcherPath)
{
    // A full path: neither the current folder nor the search path can put another program in its place.
    const int simulator = launcherPath.empty() ? -1 : startProgram({simulatorBeside(launcherPath)});
    if (simulator < 0) {
        // Starting the video system lets the message be a box wherever a display exists.
        Window::videoAvailable();
        showMessageBox(nullptr, MessageBoxRequest{"", INSTALLATION_DAMAGED, MESSAGE_ERROR, BUTTONS_OK});
        return 0;
    }
    waitProgram(simulator);
    openInViewer(PRODUCT_PAGE_URL);
    return 0;
}

} // namespace vx
