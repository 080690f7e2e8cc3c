// The simulator: start-up with its first screen, then shut-down.
#include "FirstScreen.h"
#include "shell/Startup.h"

int main()
{
    vx::StartupConfig config;
    config.firstScreen = [] { return std::make_unique<vx::FirstScreen>(); };
    return vx::runSimulator(config);
}
