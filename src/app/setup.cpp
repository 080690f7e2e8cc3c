// The display-settings program: the dialog chooses how the simulator shows itself.
#include "setup/gtk/SetupWindow.h"

int main(int argc, char** argv) { return vx::runSetup(argc, argv); }
