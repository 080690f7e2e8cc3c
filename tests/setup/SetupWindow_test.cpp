// The GTK dialog on a real X server (Xvfb): it opens with the stored values,
// a click on the full-screen box enables the mode list, and Save writes the
// settings file. GTK runs in a child process, which ends without the leak
// check that the toolkit's process-wide caches would trip.
#include "setup/gtk/SetupWindow.h"

#include "host/registry/RegistryStore.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"

#include "support/file_text.h"
#include "support/private_x_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;

// Failures the child reports through its exit status.
enum ChildFailure {
    CHILD_OK = 0,
    NO_GTK = 10,
    OPENED_WRONG = 11,
    TOGGLE_IGNORED = 12,
    NOT_SAVED = 13,
};

int dialogChild(const std::string& display, const fs::path& file)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    int argc = 1;
    char name[] = "volantrix-setup";
    char* args[] = {name, nullptr};
    char** argv = args;
    if (!gtk_init_check(&argc, &argv))
        return NO_GTK;
    RegistryStore store;
    store.load(file.string());
    SetupDialog dialog(store);
    dialog.loadDisplaySettings({{"640 x 480 x 32, 60 Hz", true}, {"", false}, {"800 x 600 x 32, 60 Hz", true}});
    const std::vector<std::string> texts = {"Setup title", "Display mode", "Full screen", "Resolution"};
    SetupWindow window(dialog, texts);
    gtk_widget_show(window.window());
    while (gtk_events_pending())
        gtk_main_iteration();
    // Opened as stored: a window, mode 2, so the mode list and the presentation box are off.
    if (std::string(gtk_window_get_title(GTK_WINDOW(window.window()))) != "Setup title" ||
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(window.fullScreenBox())) ||
        gtk_combo_box_get_active(GTK_COMBO_BOX(window.resolutionList())) != 2 ||
        gtk_widget_get_sensitive(window.resolutionList()) || gtk_widget_get_sensitive(window.immediateBox()) ||
        gtk_window_get_focus(GTK_WINDOW(window.window())) != window.noSaveButton())
        return OPENED_WRONG;
    gtk_button_clicked(GTK_BUTTON(window.fullScreenBox()));
    gtk_combo_box_set_active(GTK_COMBO_BOX(window.resolutionList()), 1); // greyed: refused
    if (!gtk_widget_get_sensitive(window.resolutionList()) || !gtk_widget_get_sensitive(window.immediateBox()) ||
        gtk_combo_box_get_active(GTK_COMBO_BOX(window.resolutionList())) != 2)
        return TOGGLE_IGNORED;
    gtk_button_clicked(GTK_BUTTON(window.saveButton()));
    while (gtk_events_pending())
        gtk_main_iteration();
    return window.finished() ? CHILD_OK : NOT_SAVED;
}

TEST(SetupWindow, OpensTogglesAndSaves)
{
    test::PrivateXServer server;
    if (server.display().empty())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing or failed)";
    const fs::path dir = fs::temp_directory_path() / ("vx_setup_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const fs::path file = dir / "settings.reg";
    {
        RegistryStore store;
        store.load(file.string());
        Settings stored;
        stored.general.resolution = 2;
        stored.general.windowed = true;
        ASSERT_TRUE(stored.saveSettings(store));
    }
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(dialogChild(server.display(), file));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), CHILD_OK);

    RegistryStore store;
    ASSERT_TRUE(store.load(file.string()));
    Settings saved;
    ASSERT_TRUE(saved.loadSettings(store));
    EXPECT_FALSE(saved.general.windowed);
    EXPECT_EQ(saved.general.resolution, 2);
    EXPECT_FALSE(saved.general.immediateMode);
    EXPECT_NE(readText(file).find("\"Windowed\"=hex:00"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
} // namespace vx
