#include "screens/ControllerInputs.h"

#include "shell/ControllerChannels.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyAction.h"

namespace vx {

int rawChannelValue(int controller, int channel)
{
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return 0;
    if (controller >= FIRST_GAME_CONTROLLER && controller < CONTROLLER_COUNT)
        return inputDevices ? inputDevices->joystickAxis(controller - FIRST_GAME_CONTROLLER, channel) : 0;
    return 0;
}

void pollControllerInterfaces()
{
    if (!inputDevices)
        return;
    for (int j = 0; j < inputDevices->joystickCount(); ++j)
        inputDevices->pollJoystick(j);
}

} // namespace vx
