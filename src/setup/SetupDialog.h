#pragma once
// The display-settings program without its toolkit: the mode list of the
// first display, the three display values of the simulator's "General"
// settings, the program's language texts and what each control does. The
// window that shows it only forwards the user's clicks here.

#include "host/gfx/GfxDevice.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vx {

class RegistryStore;

inline constexpr int SETUP_TEXT_COUNT = 20;

enum SetupText {
    SETUP_TEXT_TITLE = 0,
    SETUP_TEXT_MODE_GROUP = 1,
    SETUP_TEXT_FULLSCREEN = 2,
    SETUP_TEXT_RESOLUTION = 3,
    SETUP_TEXT_IMMEDIATE_GROUP = 4,
    SETUP_TEXT_IMMEDIATE = 5,
    SETUP_TEXT_NO_SAVE = 6,
    SETUP_TEXT_SAVE = 7,
    SETUP_TEXT_NO_DIRECT3D = 8,
};

// One entry of the mode list; its position is the simulator's "Resolution".
struct SetupMode {
    std::string text;        // empty for a mode the simulator cannot use
    bool selectable = false; // the list shows an empty entry greyed
};

// "%d x %d x 16, %d Hz" or "%d x %d x 32, %d Hz" ("..., %d Hz" left out at
// rate 0); empty for any other format.
std::string displayModeText(const GfxDisplayMode& mode);

// The modes of display 0 in the order the simulator's device lists them.
std::vector<SetupMode> buildDisplayModeList(const GfxSystem& system);

// The simulator's "Language" when the "General" key holds it as a plain name
// (no folder separators, not "." or ".."), else "English".
std::string setupLanguageName(RegistryStore& store);

// <installDir>/languages/<name>_setup.txt, with no doubled separator.
std::string setupLanguagePath(const std::string& installDir, const std::string& languageName);

// A language file longer than this is refused: twenty texts of at most 1023
// bytes, with their comments, never come near it.
inline constexpr size_t SETUP_LANGUAGE_FILE_LIMIT = size_t(1) << 20;

// The quoted texts of a language file (the simulator's format), at most
// `maxTexts`; false when the file cannot be read, is no regular file or is
// longer than SETUP_LANGUAGE_FILE_LIMIT.
bool readLanguageFile(const std::string& path, std::vector<std::string>& texts, int maxTexts);

enum class SetupSaveResult {
    SAVED,
    SIMULATOR_RUNNING, // it writes these values itself at exit: nothing saved
    FAILED,            // the file could not be read again or written: nothing changed there
};

class SetupDialog {
public:
    explicit SetupDialog(RegistryStore& store);
    virtual ~SetupDialog() = default;

    // Reads the three values and takes the mode list; a stored mode that is
    // outside the list or cannot be chosen gives the first usable mode.
    void loadDisplaySettings(std::vector<SetupMode> modes);
    // "Resolution", "Windowed" (not full screen) and "Immediate Mode" into
    // the "General" key of the settings file as it is now, nothing else;
    // refused while the simulator runs. The store reads its file again
    // first: the simulator may have saved since the dialog opened.
    SetupSaveResult saveDisplaySettings();

    void onFullScreenClicked(bool ticked) { fullScreen = ticked; }
    void onImmediateModeClicked(bool ticked) { immediateMode = ticked; }
    // An entry that cannot be chosen leaves the choice as it was.
    void onResolutionChanged(int index);
    // The mode list and the presentation box are used only in full screen.
    bool fullScreenControlsEnabled() const { return fullScreen; }

    const std::vector<SetupMode>& modes() const { return modes_; }
    // Why the last save failed.
    const std::string& saveError() const { return saveError_; }

    int resolutionIndex = 0;
    bool immediateMode = false;
    bool fullScreen = false;

private:
    bool selectable(int index) const;

    RegistryStore& store_;
    std::vector<SetupMode> modes_;
    std::string saveError_;
};

} // namespace vx
