/*
 * Keeps the paths of the shipped pictures, sounds and meshes in three constant arrays, relative to
 * the content folder. The content tests walk these arrays with range loops, so a new entry is
 * checked without any change to the test code. Each array has its own format rules there, and a
 * picture's flag selects which of two decoders reads it. The arrays are inline, so several sources
 * can include them and share one definition.
 */
#pragma once
// The names of every file the program opens from its content folder, as
// the menus, the pages, the flight and the scenes name them.

namespace content {

// The flag, not the file extension, decides how the test reads a picture, so the two must agree:
// true means a 24-bit BMP, false an uncompressed 32-bit TGA.
struct PictureCase {
    const char* path;
    bool bitmap;
};

// Every picture the menus, the pages and the flight load, with the file names
// they use.
inline const PictureCase kShippedPictures[] = {
    {"pics/button.tga", false}, {"pics/checked.tga", false}, {"pics/unchecked.tga", false},
    {"pics/horizontalDivide.tga", false}, {"pics/verticalDivide.tga", false}, {"pics/leftArrow.tga", false},
    {"pics/rightArrow.tga", false}, {"pics/black.tga", false}, {"pics/tab.tga", false},
    {"pics/sliderMarker.tga", false}, {"pics/sliderRail.tga", false}, {"pics/sliderMarkerV.tga", false},
    {"pics/sliderRailV.tga", false}, {"pics/background.bmp", true}, {"pics/backgroundmenu.bmp", true},
    {"pics/backgrounddemo.bmp", true}, {"pics/backgroundCredits.bmp", true}, {"pics/darkGreen.bmp", true},
    {"pics/envmap.bmp", true}, {"pics/okButton.tga", false}, {"pics/cancelButton.tga", false},
    {"pics/menuThumb1.tga", false}, {"pics/menuThumb2.tga", false}, {"pics/menuThumb3.tga", false},
    {"pics/menuThumb4.tga", false}, {"pics/menuThumb5.tga", false}, {"pics/menuThumb6.tga", false},
    {"pics/menuThumb7.tga", false}, {"pics/menuThumb8.tga", false}, {"pics/menuThumb9.tga", false},
    {"pics/button_return.tga", false}, {"pics/button_exit.tga", false}, {"pics/button_onepilot.tga", false},
    {"pics/button_twopilots.tga", false}, {"pics/button_spanner.tga", false},
    {"pics/button_whiteKnight.tga", false}, {"pics/button_tutorial.tga", false},
    {"pics/button_credits.tga", false}, {"pics/button_help.tga", false}, {"pics/logoAni.tga", false},
    {"pics/tick.tga", false}, {"pics/cross.tga", false}, {"pics/switchup.tga", false},
    {"pics/switchdown.tga", false}, {"pics/wizArrow.tga", false}, {"pics/wizardTransmitter.tga", false},
    {"pics/black.tga", false}, {"pics/loading.tga", false}, {"pics/transmitterinflight.tga", false},
    {"pics/transmitterZap.tga", false}, {"pics/windarrow.tga", false}, {"pics/dialRPM.tga", false},
    {"pics/dialrotorRPM.tga", false}, {"pics/needleRPM.tga", false}, {"pics/dialOrient.tga", false},
    {"pics/needlePitch.tga", false}, {"pics/needleRoll.tga", false}, {"pics/windowIcon.tga", false},
    {"pics/cursor.tga", false}, {"languages/English.tga", false},
};

// An entry here must be a mono 16-bit PCM wave at 22050 Hz.
inline const char* const kShippedSounds[] = {"sounds/button.wav", "sounds/bulletFire.wav", "sounds/bulletHit.wav",
    "sounds/watersplash.wav", "sounds/breakage.wav"};

// Spelling includes case: windArrow.x here and windarrow.tga above are different names on a
// case-sensitive file system.
inline const char* const kShippedMeshes[] = {"pics/windArrow.x", "pics/windTerrain.x", "pics/bulletmesh.x"};

} // namespace content
