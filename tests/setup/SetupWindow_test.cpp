// The GTK dialog on a real X server (Xvfb): it opens with the stored values,
// a click on the full-screen box enables the mode list, Save writes the
// settings file, Escape closes without writing, the keys of the captions
// reach their controls, long texts wrap and the window has its icon. GTK runs
// in a child process, which ends without the leak check that the toolkit's
// process-wide caches would trip.
#include "setup/gtk/SetupWindow.h"

#include "host/registry/RegistryStore.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;

// An X server of its own; its display number once it accepts clients.
class XServer {
public:
    // Starts Xvfb and waits until it reports a display number. The display stays empty when the
    // pipe, the fork or the program fails, and users of the class have to check for that.
    XServer()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // The server gets the write end of the pipe by number; a descriptor from pipe() stays
            // open across exec.
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes the number when it is ready; nothing when it cannot start.
        std::string number;
        // Reads up to the line end. The parent has closed its own write end, so a server that dies
        // closes the last one and read() returns 0 instead of waiting for ever.
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        // A reported 99, for example, becomes the display name :99.
        if (!number.empty())
            display_ = ":" + number;
    }
    // Ends the server and collects its exit status so that no zombie stays behind. The test for a
    // positive id matters: kill() with -1 would signal every process this user may signal.
    ~XServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Failures the child reports through its exit status.
enum ChildFailure {
    // An exit status carries eight bits, so the values have to stay below 256. inDialogChild()
    // returns -1 when there is no status, which none of these can equal.
    CHILD_OK = 0,
    NO_GTK = 10,
    OPENED_WRONG = 11,
    TOGGLE_IGNORED = 12,
    NOT_SAVED = 13,
    NOT_CLOSED = 14,
    CAPTION_WRONG = 15,
    KEY_IGNORED = 16,
    TOO_WIDE = 17,
    NO_ICON = 18,
};

// A key pressed and let go on the window, as the keyboard gives it.
void pressKey(SetupWindow& window, guint key, GdkModifierType modifiers)
{
    // The events travel through the X server, so a caller has to settle() before it looks for
    // their effect.
    GdkWindow* target = gtk_widget_get_window(window.window());
    gdk_test_simulate_key(target, -1, -1, key, modifiers, GDK_KEY_PRESS);
    gdk_test_simulate_key(target, -1, -1, key, modifiers, GDK_KEY_RELEASE);
}

// The X server's queue delivered, and every event it brought handled.
void settle()
{
    // The round trip comes first: it makes the server work through earlier requests and send their
    // events. Without it the loop could find nothing pending and stop too soon.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
}

// Gives the text as it is shown, without the mnemonic mark. A button without a label gives a text
// that no caption in these tests equals, so the comparison fails instead of crashing.
std::string labelText(GtkWidget* button)
{
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    return label && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : std::string("(no label)");
}

// A missing label gives the same value GTK uses for a label without a mnemonic, so both cases fail
// a comparison with a real key.
guint mnemonicKey(GtkWidget* button)
{
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    return label && GTK_IS_LABEL(label) ? gtk_label_get_mnemonic_keyval(GTK_LABEL(label)) : GDK_KEY_VoidSymbol;
}

using WindowCheck = std::function<int(SetupWindow&, SetupDialog&)>;

// Opens the dialog on `file` with `texts` in a child on `display`, drawn once,
// and returns the child's exit status: what `check` returns.
int inDialogChild(const std::string& display, const fs::path& file, const std::vector<std::string>& texts,
                  const WindowCheck& check)
{
    // The check runs in the child's copy of the memory. What it changes in captured variables
    // never reaches the test; only the exit status and the files on disk do.
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        // The keys and clicks below are sent as core events, which the
        // toolkit reads only while it reads no XInput2 events.
        ::setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
        int argc = 1;
        // GTK may take arguments out of the list, so the name and the array are writable and end
        // with a null pointer.
        char name[] = "volantrix-setup";
        char* args[] = {name, nullptr};
        char** argv = args;
        ::setenv("NO_AT_BRIDGE", "1", 1); // no accessibility bus to complain about
        // Unlike gtk_init(), this returns false when no display can be opened, so the failure gets
        // a status of its own.
        if (!gtk_init_check(&argc, &argv))
            ::_exit(NO_GTK);
        // A warning of the toolkit (a widget given a size it cannot take) fails the test.
        g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
        RegistryStore store;
        store.load(file.string());
        SetupDialog dialog(store);
        // Mode 1 cannot be chosen, and mode 2 is the one the fixture stores, so the window opens
        // on an entry other than the first.
        dialog.loadDisplaySettings({{"640 x 480 x 32, 60 Hz", true}, {"", false}, {"800 x 600 x 32, 60 Hz", true}});
        SetupWindow window(dialog, texts, VOLANTRIX_CONTENT_DIR);
        gtk_widget_show(window.window());
        // The widgets need their windows and sizes before the checks simulate input or measure
        // anything.
        gtk_test_widget_wait_for_draw(window.window());
        settle();
        ::_exit(check(window, dialog));
    }
    int status = 0;
    // A toolkit warning made fatal above ends the child by a signal. It then has no exit status,
    // and the result is -1 like that of a failed fork.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The window takes its texts by position, so the order is fixed. They differ from the built-in
// captions, which lets a test tell the two apart, and the ampersand stands before the letter that
// becomes the key.
const std::vector<std::string> ENGLISH = {"Setup title", "Display mode", "&Full screen", "&Resolution", "Presentation",
                                          "Show each frame at &once", "Close &without saving", "&Save and close"};

// Each test gets a fixture object of its own and with it a fresh X server, started before SetUp
// and ended after TearDown.
class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, but TearDown does, with dir
        // still empty.
        if (server.display().empty())
            GTEST_SKIP() << "no X server could be started (Xvfb is missing or failed)";
        dir = fs::temp_directory_path() / ("vx_setup_window_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        file = dir / "settings.reg";
        RegistryStore store;
        store.load(file.string());
        Settings stored;
        // Mode 2 in a window is the state that the tests expect the dialog to open with.
        stored.general.resolution = 2;
        stored.general.windowed = true;
        ASSERT_TRUE(stored.saveSettings(store));
    }
    void TearDown() override
    {
        // The folder has no name when SetUp skipped, and then there is nothing to remove.
        if (!dir.empty())
            fs::remove_all(dir);
    }

    XServer server;
    fs::path dir, file;
};

TEST_F(SetupWindowTest, OpensTogglesAndSaves)
{
    const int result = inDialogChild(server.display(), file, ENGLISH, [](SetupWindow& window, SetupDialog&) {
        // Opened as stored: a window, mode 2, so the mode list and the presentation box are off.
        if (std::string(gtk_window_get_title(GTK_WINDOW(window.window()))) != "Setup title" ||
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(window.fullScreenBox())) ||
            gtk_combo_box_get_active(GTK_COMBO_BOX(window.resolutionList())) != 2 ||
            gtk_widget_get_sensitive(window.resolutionList()) || gtk_widget_get_sensitive(window.immediateBox()) ||
            gtk_window_get_focus(GTK_WINDOW(window.window())) != window.noSaveButton())
            return OPENED_WRONG;
        // A click on the box enables the two controls that were off a moment ago.
        gtk_button_clicked(GTK_BUTTON(window.fullScreenBox()));
        // Entry 1 has no usable mode, so the list has to go back to 2.
        gtk_combo_box_set_active(GTK_COMBO_BOX(window.resolutionList()), 1); // greyed: refused
        if (!gtk_widget_get_sensitive(window.resolutionList()) || !gtk_widget_get_sensitive(window.immediateBox()) ||
            gtk_combo_box_get_active(GTK_COMBO_BOX(window.resolutionList())) != 2)
            return TOGGLE_IGNORED;
        gtk_button_clicked(GTK_BUTTON(window.saveButton()));
        settle();
        // The window counts as finished only after a save that worked, so a refused or failed one
        // ends up as NOT_SAVED.
        return window.finished() ? CHILD_OK : NOT_SAVED;
    });
    ASSERT_EQ(result, CHILD_OK);

    RegistryStore store;
    // The child has ended, so the file on disk is all that is left of its work. Only the
    // full-screen choice was changed; the mode and the presentation have to be as stored.
    ASSERT_TRUE(store.load(file.string()));
    Settings saved;
    ASSERT_TRUE(saved.loadSettings(store));
    EXPECT_FALSE(saved.general.windowed);
    EXPECT_EQ(saved.general.resolution, 2);
    EXPECT_FALSE(saved.general.immediateMode);
    EXPECT_NE(readText(file).find("\"Windowed\"=hex:00"), std::string::npos);
}

TEST_F(SetupWindowTest, EscapeClosesWithoutSaving)
{
    const std::string before = readText(file);
    const int result = inDialogChild(server.display(), file, ENGLISH, [](SetupWindow& window, SetupDialog& dialog) {
        // Makes a change first, so that closing without saving has something to throw away.
        gtk_button_clicked(GTK_BUTTON(window.fullScreenBox()));
        if (!dialog.fullScreen)
            return TOGGLE_IGNORED;
        pressKey(window, GDK_KEY_Escape, GdkModifierType(0));
        settle();
        return window.finished() ? CHILD_OK : NOT_CLOSED;
    });
    ASSERT_EQ(result, CHILD_OK);
    EXPECT_EQ(readText(file), before);
}

TEST_F(SetupWindowTest, TheFullScreenTextIsTheBoxsLabel)
{
    const int result = inDialogChild(server.display(), file, ENGLISH, [](SetupWindow& window, SetupDialog& dialog) {
        GtkWidget* box = window.fullScreenBox();
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(box));
        if (labelText(box) != "Full screen")
            return CAPTION_WRONG;
        // A click where the text is drawn, as the pointer gives it.
        int x = 0, y = 0;
        // Takes the middle of the label and converts it to the box's coordinates, since the click
        // is sent to the box and not to the label.
        gtk_widget_translate_coordinates(label, box, gtk_widget_get_allocated_width(label) / 2,
                                         gtk_widget_get_allocated_height(label) / 2, &x, &y);
        // A button receives its pointer events on a separate window of its own, which has to be
        // the target here.
        GdkWindow* input = gtk_button_get_event_window(GTK_BUTTON(box));
        gdk_test_simulate_button(input, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
        gdk_test_simulate_button(input, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
        settle();
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) || !dialog.fullScreen ||
            !gtk_widget_get_sensitive(window.resolutionList()))
            return TOGGLE_IGNORED;
        // Alt and the marked letter reach the box too.
        pressKey(window, GDK_KEY_f, GDK_MOD1_MASK);
        settle();
        if (dialog.fullScreen)
            return KEY_IGNORED;
        return CHILD_OK;
    });
    EXPECT_EQ(result, CHILD_OK);
}

TEST_F(SetupWindowTest, CaptionsCarryTheirKeys)
{
    const int result = inDialogChild(server.display(), file, ENGLISH, [](SetupWindow& window, SetupDialog&) {
        // The expected texts are the captions without their ampersands. The key is the marked
        // letter, which need not be the first: o for once, w for without.
        const struct {
            GtkWidget* control;
            const char* text;
            guint key;
        } cases[] = {
            {window.fullScreenBox(), "Full screen", GDK_KEY_f},
            {window.immediateBox(), "Show each frame at once", GDK_KEY_o},
            {window.noSaveButton(), "Close without saving", GDK_KEY_w},
            {window.saveButton(), "Save and close", GDK_KEY_s},
        };
        for (const auto& c : cases)
            if (labelText(c.control) != c.text || mnemonicKey(c.control) != c.key)
                return CAPTION_WRONG;
        // One key is also tried out: Alt and W have to press the button that closes without
        // saving.
        pressKey(window, GDK_KEY_w, GDK_MOD1_MASK);
        settle();
        return window.finished() ? CHILD_OK : KEY_IGNORED;
    });
    EXPECT_EQ(result, CHILD_OK);
}

TEST_F(SetupWindowTest, WithoutLanguageTextsTheButtonsAndTitleAreEnglish)
{
    // An empty list stands for a language file that could not be read. The built-in Save has no
    // ampersand, so its first letter becomes the key.
    const int result = inDialogChild(server.display(), file, {}, [](SetupWindow& window, SetupDialog&) {
        if (std::string(gtk_window_get_title(GTK_WINDOW(window.window()))) != "Setup" ||
            labelText(window.noSaveButton()) != "No Save" || labelText(window.saveButton()) != "Save" ||
            mnemonicKey(window.saveButton()) != GDK_KEY_s)
            return CAPTION_WRONG;
        return CHILD_OK;
    });
    EXPECT_EQ(result, CHILD_OK);
}

TEST_F(SetupWindowTest, LongTextsWrapWithinTheScreen)
{
    std::string longText;
    // The piece has 33 characters, so 46 of them make 1518, far wider than the screen on one line.
    while (longText.size() < 1500)
        longText += "a rather long translated caption ";
    // All eight texts are long, so no caption, label or title may widen the window.
    const std::vector<std::string> texts(8, longText);
    const int result = inDialogChild(server.display(), file, texts, [](SetupWindow& window, SetupDialog&) {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(window.window()), &width, &height);
        GdkRectangle screen;
        // The limit is taken from the monitor rather than written here, so it follows the size the
        // server was started with.
        gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
        return width > 0 && width <= screen.width ? CHILD_OK : TOO_WIDE;
    });
    EXPECT_EQ(result, CHILD_OK);
}

TEST_F(SetupWindowTest, TheWindowHasItsIcon)
{
    const int result = inDialogChild(server.display(), file, ENGLISH, [](SetupWindow& window, SetupDialog&) {
        GdkAtom type;
        gint format = 0, length = 0;
        guchar* data = nullptr;
        // _NET_WM_ICON: width, height, then the pixels of each size, as longs.
        if (!gdk_property_get(gtk_widget_get_window(window.window()), gdk_atom_intern_static_string("_NET_WM_ICON"),
                              GDK_NONE, 0, 1 << 20, FALSE, &type, &format, &length, &data))
            return NO_ICON;
        // Xlib hands over 32-bit property items as longs, which take eight bytes each on 64-bit
        // Linux, so the words are read as long and the length is compared in that size.
        const long* words = reinterpret_cast<const long*>(data);
        // The order of the conditions matters: the length is checked before the first two words
        // are read. The icon has to be square, at least 16 wide and complete: 16 x 16 needs 2 +
        // 256 = 258 longs.
        const bool sized = format == 32 && size_t(length) >= 2 * sizeof(long) && words[0] >= 16 && words[0] == words[1] &&
                           size_t(length) >= size_t(2 + words[0] * words[1]) * sizeof(long);
        // Only after the size check, which still reads from the data.
        g_free(data);
        return sized ? CHILD_OK : NO_ICON;
    });
    EXPECT_EQ(result, CHILD_OK);
}

TEST(SetupProgram, WithoutADisplayItSaysSoOnOneLine)
{
    const fs::path dir = fs::temp_directory_path() / ("vx_setup_nodisplay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The set-up program is expected in the same folder as this test program, whatever the working
    // directory is.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "volantrix-setup";
    const fs::path errors = dir / "stderr.txt";
    // The child drops the X11 and the Wayland variable, since GTK could open a display through
    // either, and gets its own settings path, so the user's file is not touched.
    pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("VOLANTRIX_SETTINGS", (dir / "settings.reg").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // The file takes the place of descriptor 2 before exec, so whatever the program or the
        // toolkit prints as an error ends up in it.
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A program that could not be started would give 127 instead.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = readText(errors);
    // One line feed in all, so an extra warning from the toolkit fails the test as well.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("no display found"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "settings.reg")) << "nothing written";
    fs::remove_all(dir);
}

// GTK marks the key with an underscore, so the ampersand is translated, a doubled one becomes a
// single character and a real underscore is doubled. Without a mark the first letter or digit gets
// it: (3) becomes (_3). An ampersand at the end marks nothing and stays as text.
TEST(SetupCaptions, AmpersandsBecomeMnemonics)
{
    // The U with dots is two bytes in UTF-8, and the underscore has to stand before both. Its
    // literal is split because the b and e of the next letters are hex digits and would be read as
    // part of the escape.
    const struct {
        const char* caption;
        const char* mnemonic;
        const char* plain;
    } cases[] = {
        {"&Save and close", "_Save and close", "Save and close"},
        {"Close &without saving", "Close _without saving", "Close without saving"},
        {"Save", "_Save", "Save"},
        {"(3) Sound && Music", "(_3) Sound & Music", "(3) Sound & Music"},
        {"snake_case &x", "snake__case _x", "snake_case x"},
        {"\xc3\x9c" "ber", "_\xc3\x9c" "ber", "\xc3\x9c" "ber"},
        {"", "", ""},
        {"end &", "_end &", "end &"},
    };
    for (const auto& c : cases) {
        // Both forms come from the same caption: the second is what the first looks like on
        // screen, without the key's mark.
        EXPECT_EQ(mnemonicCaption(c.caption), c.mnemonic) << c.caption;
        EXPECT_EQ(plainCaption(c.caption), c.plain) << c.caption;
    }
}

} // namespace
} // namespace vx
