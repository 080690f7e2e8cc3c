// The launcher: the simulator beside this program, then the product's web page.
#include "launcher/Launcher.h"

#include <filesystem>

int main()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return vx::runLauncher(error ? std::string() : self.string());
}
