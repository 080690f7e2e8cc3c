/*
 * Gives all controller numbers one way to be polled, checked and read, whichever device object
 * stands behind them. pollControllers refreshes the devices once, and rawChannelValue then returns
 * what they last reported without touching the hardware itself. Null interface pointers and a
 * missing inputDevices count as absent controllers.
 */
#include "shell/ControllerInput.h"

#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyAction.h"
#include "shell/SerialPortInterface.h"
#include "shell/TpPortInterface.h"

namespace vx {

void readInterfaces()
{
    for (SerialPortInterface* port : serialPorts)
        if (port)
            port->readPort();
    if (tpPort)
        tpPort->readDriver();
}

void pollControllers()
{
    if (inputDevices)
        for (int j = 0; j < inputDevices->joystickCount(); ++j)
            inputDevices->pollJoystick(j);
    readInterfaces();
}

bool controllerReadable(int controller)
{
    if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT)
        return serialPorts[controller - 1] != nullptr;
    if (controller == TPPORT_CONTROLLER)
        return tpPort != nullptr;
    // The keyboard ends up here as a negative joystick number and so is not readable. Controller 6
    // is joystick 0.
    const int joystick = controller - FIRST_GAME_CONTROLLER;
    return inputDevices && controller < CONTROLLER_COUNT && joystick >= 0 && joystick < inputDevices->joystickCount();
}

// Stricter than controllerReadable for the interfaces: an object whose port or driver is not open
// can be read but does not count as connected.
bool controllerConnected(int controller)
{
    if (controller == 0)
        return true;
    if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT)
        return serialPorts[controller - 1] && serialPorts[controller - 1]->portNumber() != 0;
    if (controller == TPPORT_CONTROLLER)
        return tpPort && tpPort->isDriverOpen();
    return controllerReadable(controller);
}

int rawChannelValue(int controller, int c)
{
    if (!controllerReadable(controller))
        return 0;
    // Controller 0 was already turned away as not readable, so the index cannot become -1.
    if (controller <= SERIAL_INTERFACE_COUNT)
        return serialPorts[controller - 1]->packetChannel(c);
    if (controller == TPPORT_CONTROLLER)
        return int(tpPort->pulseChannel(c));
    return inputDevices->joystickAxis(controller - FIRST_GAME_CONTROLLER, c);
}

} // namespace vx
