/*
 * Runs the single pilot's flight on top of the base flight screen, which handles its own loading,
 * input and frame step before anything here happens. Key presses are then turned into launches,
 * bullets, a change of start position or a saved custom start, mostly by calling the scene or the
 * aircraft and showing a status text. The input and frame steps share the fire clock: update()
 * runs it up and fire() tests and resets it.
 */
#include "screens/SinglePilotFlightScreen.h"

#include <algorithm>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "screens/FlightDisplay.h"
#include "screens/FlightKeys.h"
#include "shell/KeyActionState.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "widgets/Button.h"
#include "world/Scene.h"

namespace vx {

int SinglePilotFlightScreen::load()
{
    if (int r = FlightScreen::load())
        return r;
    if (!photographic()) {
        // Stored values outside their ranges start the second view at the first.
        SinglePilotSettings& pilot = settings.singlePilot;
        if (pilot.multicamSize < 0 || pilot.multicamSize > 4)
            pilot.multicamSize = 0;
        if (pilot.multicamPos < 0 || pilot.multicamPos > 3)
            pilot.multicamPos = 0;
        if (pilot.multicamView < 0 || pilot.multicamView > 3)
            pilot.multicamView = 0;
        copyMulticamToScene();
    }
    stepClock.start(clock());
    return 0;
}

void SinglePilotFlightScreen::handleInput()
{
    FlightScreen::handleInput();
    // Tested once here for the handlers below, which use the scene without a check of their own.
    if (!flying() || !scene)
        return;
    launchAtStart();
    launchAtStartFast();
    fire();
    if (!photographic()) {
        selectNextStartPosition();
        saveCustomStart();
    }
}

void SinglePilotFlightScreen::update()
{
    FlightScreen::update();
    if (done)
        return;
    // Held at one interval past the limit: a long pause fires no burst.
    fireClock = std::min(fireClock + frameMs, fireInterval + 1);
    showIntroText(text(331));
}

void SinglePilotFlightScreen::showIntroText(const char* introText)
{
    // From INTRO_TEXT_MS on the status line is left alone, so other messages keep their own place
    // and text.
    if (flightClock >= INTRO_TEXT_MS || !statusLine)
        return;
    const IntroPlacement placement = introPlacement(flightClock);
    statusLine->setPosition(placement.x, placement.y);
    showStatusText(introText);
}

void SinglePilotFlightScreen::selectNextStartPosition()
{
    if (!keyActionPressed(KEY_NEXT_START))
        return;
    scene->advanceStartPositions();
    resetHudState();
    if (scene->startIndex[0] == CUSTOM_START) {
        showStatusText(text(332));
    } else {
        // Only a start of the landscape is remembered; choosing the custom start leaves the stored
        // index as it was.
        settings.singlePilot.startPosition = scene->startIndex[0];
        // One past the show time counts the current status text as expired.
        statusAge = statusShowTime + 1;
    }
}

void SinglePilotFlightScreen::saveCustomStart()
{
    BodyPart* main = aircraft ? aircraft->getPart(0) : nullptr;
    if (!main || !keyActionPressed(KEY_SAVE_START))
        return;
    // Only x, z and a level heading are kept, so neither height nor pitch of the aircraft is
    // saved.
    const Vector3 heading = savedStartHeading(main->worldMatrix);
    const Vector3 position = main->getBodyPosition();
    StartPosition& start = scene->customStart;
    start.x = position.x;
    start.z = position.z;
    start.directionX = heading.x;
    start.directionY = 0;
    start.directionZ = heading.z;
    // The same values go into the settings as well as into the scene's start, so the two must be
    // changed together.
    SinglePilotSettings& pilot = settings.singlePilot;
    pilot.customPosX = position.x;
    pilot.customPosZ = position.z;
    pilot.customOrientX = heading.x;
    pilot.customOrientY = 0;
    pilot.customOrientZ = heading.z;
    showStatusText(text(333));
}

void SinglePilotFlightScreen::launchAtStart()
{
    if (!keyActionPressed(KEY_LAUNCH))
        return;
    scene->launchAircraft(0);
    resetHudState();
    showStatusText(text(334));
}

void SinglePilotFlightScreen::fire()
{
    // The clock must exceed the interval: with 16 ms frames and 200 ms it reaches 192 after 12
    // frames and is held at 201 on the 13th, which lets the next bullet go.
    if (!aircraft || !keyActionHeld(KEY_FIRE) || fireClock <= fireInterval)
        return;
    aircraft->fireBullet();
    fireClock = 0;
}

void SinglePilotFlightScreen::launchAtStartFast()
{
    if (!keyActionPressed(KEY_LAUNCH_FAST))
        return;
    scene->launchAircraftFast(0);
    resetHudState();
    showStatusText(text(335));
}

} // namespace vx
