/*
 * Puts the display settings dialog on screen with GTK and runs it as a program of its own.
 * runSetup finds the content folder, reads the language texts, builds the mode list from the
 * graphics system and loads the stored values, and from these a SetupWindow is built. The signal
 * handlers pass each change on to the SetupDialog, which keeps the values and writes them on Save,
 * so the widgets mirror its state. Closing goes through a flag: finish sets it, and the loop in
 * runSetup ends once it sees it. Captions arrive with '&' marks and are rewritten for GTK's
 * underscore notation.
 */
#include "setup/gtk/SetupWindow.h"

#include "host/registry/RegistryStore.h"
#include "host/window/Window.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vx {

namespace {

// Columns of the list store behind the mode list. Their order must match the types given to
// gtk_list_store_new.
enum ModeColumn { COLUMN_TEXT, COLUMN_SELECTABLE, COLUMN_COUNT };

// The dialog resource's own captions, for a language file that gives none:
// without them nothing would tell which button saves.
constexpr const char* DEFAULT_TITLE = "Setup";
constexpr const char* DEFAULT_NO_SAVE = "No Save";
constexpr const char* DEFAULT_SAVE = "Save";

// Long texts wrap at this width rather than widen the window past the screen.
constexpr int MAX_CAPTION_CHARS = 60;

// The icon theme sizes the window offers; the window manager picks.
constexpr int WINDOW_ICON_SIZES[] = {16, 32, 48, 64, 128};
// Serves both as the file name of the icons, without ".png", and as the name looked up in the
// desktop's theme.
constexpr const char* ICON_NAME = "volantrix-setup";

// Text n as UTF-8, or `fallback` when the language file gave none.
std::string textOr(const std::vector<std::string>& texts, int n, const char* fallback)
{
    // A language file may hold fewer texts than the window asks for: with five texts, number 7 is
    // past the end and gives the fallback. An empty text counts as not given.
    const bool given = n >= 0 && size_t(n) < texts.size() && !texts[size_t(n)].empty();
    return given ? cp1252ToUtf8(texts[size_t(n)]) : std::string(fallback);
}

// A modal message box with one OK button.
void showMessage(GtkWidget* parent, const std::string& title, const std::string& message)
{
    // The message goes through "%s", so a percent sign in a path or an error text is shown as it
    // is.
    GtkWidget* box = gtk_message_dialog_new(parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // Blocks in a nested event loop until the user answers. It leaves the box alive, hence the
    // destroy after it.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

// Takes a label and returns the same one, so calls can be nested. The buttons below pass in their
// child, which the mnemonic constructors create as a label.
GtkWidget* wrapping(GtkWidget* label)
{
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), MAX_CAPTION_CHARS);
    return label;
}

// A group box. Its title stands inside the frame, not on its border, where
// a long one could not wrap.
GtkWidget* framed(const std::string& title, GtkWidget* inside)
{
    GtkWidget* heading = wrapping(gtk_label_new(plainCaption(title).c_str()));
    gtk_label_set_xalign(GTK_LABEL(heading), 0.0f);
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(heading), bold);
    // The label keeps its own reference to the list, so ours is given back. The weight attribute
    // belongs to the list since the insert.
    pango_attr_list_unref(bold);
    GtkWidget* group = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(group), 8);
    gtk_box_pack_start(GTK_BOX(group), heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(group), inside, FALSE, FALSE, 0);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_container_add(GTK_CONTAINER(frame), group);
    return frame;
}

GtkWidget* checkBox(const std::string& caption)
{
    GtkWidget* box = gtk_check_button_new_with_mnemonic(mnemonicCaption(caption).c_str());
    wrapping(gtk_bin_get_child(GTK_BIN(box)));
    return box;
}

GtkWidget* pushButton(const std::string& caption)
{
    GtkWidget* button = gtk_button_new_with_mnemonic(mnemonicCaption(caption).c_str());
    gtk_label_set_justify(GTK_LABEL(wrapping(gtk_bin_get_child(GTK_BIN(button)))), GTK_JUSTIFY_CENTER);
    return button;
}

// The icon theme folder beside the content folder: share/icons beside
// share/volantrix when installed, icons/ beside content/ in the build tree.
// Without it the theme of the desktop is asked by name.
void setWindowIcon(GtkWindow* window, const std::string& installDir)
{
    namespace fs = std::filesystem;
    // Normalised as text, without touching the disk: "/usr/share/volantrix" gives
    // "/usr/share/icons/hicolor".
    const fs::path theme = (fs::path(installDir) / ".." / "icons" / "hicolor").lexically_normal();
    GList* icons = nullptr;
    for (int size : WINDOW_ICON_SIZES) {
        const std::string side = std::to_string(size);
        const fs::path file = theme / (side + "x" + side) / "apps" / (std::string(ICON_NAME) + ".png");
        // A size whose file is missing or unreadable is skipped, and the other sizes still count.
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(file.c_str(), nullptr))
            icons = g_list_append(icons, icon);
    }
    if (icons)
        gtk_window_set_icon_list(window, icons);
    else
        gtk_window_set_icon_name(window, ICON_NAME);
    // The window holds its own references to the icons, so the list and ours are released here.
    // With no icon loaded the list is null, which is an empty list to GLib.
    g_list_free_full(icons, g_object_unref);
}

// Path of the running program, read from the kernel's link; empty when the link cannot be read, as
// the error code overload does not throw.
std::string ownExecutable()
{
    std::error_code error;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : p.string();
}

// The folder the simulator takes its content from.
std::string installFolder(RegistryStore& store)
{
    // The key is opened only if it exists, so looking up the folder creates nothing. Without a
    // stored string, findInstallDir gets an empty one along with the program's path.
    RegistryKey key(store);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    std::string stored;
    if (key.openExistingKey(std::string(SETTINGS_KEY) + settingsGroupName(GROUP_GENERAL)) &&
        key.storedAs("Install Dir", REGISTRY_STRING))
        key.readString("Install Dir", stored, SETTINGS_TEXT_SIZE);
    return findInstallDir(stored, ownExecutable());
}

} // namespace

// Expects a dialog whose display settings are already loaded: the mode rows and the starting
// values are copied into the widgets here. The window itself stays hidden until the caller shows
// it.
SetupWindow::SetupWindow(SetupDialog& dialog, const std::vector<std::string>& texts, const std::string& installDir)
    : dialog_(dialog), texts_(texts)
{
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK owns the first reference to a toplevel window. This second one keeps the pointer valid
    // until the destructor, whatever GTK does with the window.
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), caption(SETUP_TEXT_TITLE, DEFAULT_TITLE).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 10);
    setWindowIcon(GTK_WINDOW(window_), installDir);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);

    // Created in the dialog's tab order: full screen, mode list, presentation,
    // No Save, Save. The full-screen text is the box's own label, so that a
    // click on it ticks the box.
    fullScreen_ = checkBox(caption(SETUP_TEXT_FULLSCREEN));
    GtkListStore* modes = gtk_list_store_new(COLUMN_COUNT, G_TYPE_STRING, G_TYPE_BOOLEAN);
    // One row for each mode, empty ones included, because the row number is the value stored as
    // "Resolution". Leaving out an unusable mode would shift the numbers of those after it.
    for (const SetupMode& m : dialog_.modes()) {
        GtkTreeIter row;
        gtk_list_store_append(modes, &row);
        gtk_list_store_set(modes, &row, COLUMN_TEXT, m.text.c_str(), COLUMN_SELECTABLE, gboolean(m.selectable), -1);
    }
    resolution_ = gtk_combo_box_new_with_model(GTK_TREE_MODEL(modes));
    // The combo box now holds the model, so the reference from its creation is dropped.
    g_object_unref(modes);
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(resolution_), cell, TRUE);
    // Binding "sensitive" to the second column greys the rows that cannot be chosen.
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(resolution_), cell, "text", COLUMN_TEXT, "sensitive",
                                   COLUMN_SELECTABLE, nullptr);
    gtk_widget_set_hexpand(resolution_, TRUE);
    immediate_ = checkBox(caption(SETUP_TEXT_IMMEDIATE));
    noSave_ = pushButton(caption(SETUP_TEXT_NO_SAVE, DEFAULT_NO_SAVE));
    save_ = pushButton(caption(SETUP_TEXT_SAVE, DEFAULT_SAVE));

    GtkWidget* resolutionLabel = wrapping(gtk_label_new_with_mnemonic(mnemonicCaption(caption(SETUP_TEXT_RESOLUTION)).c_str()));
    gtk_label_set_xalign(GTK_LABEL(resolutionLabel), 0.0f);
    // The mnemonic in this label moves the focus to the mode list.
    gtk_label_set_mnemonic_widget(GTK_LABEL(resolutionLabel), resolution_);
    GtkWidget* modeGrid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(modeGrid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(modeGrid), 12);
    gtk_grid_attach(GTK_GRID(modeGrid), fullScreen_, 0, 0, 2, 1);
    gtk_grid_attach(GTK_GRID(modeGrid), resolutionLabel, 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(modeGrid), resolution_, 1, 1, 1, 1);
    GtkWidget* presentation = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(presentation), immediate_, FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_pack_start(GTK_BOX(buttons), noSave_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(buttons), save_, FALSE, FALSE, 0);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_box_pack_start(GTK_BOX(page), framed(caption(SETUP_TEXT_MODE_GROUP), modeGrid), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), framed(caption(SETUP_TEXT_IMMEDIATE_GROUP), presentation), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(page), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), page);

    // The stored values first, so that setting them fires no handler.
    gtk_combo_box_set_active(GTK_COMBO_BOX(resolution_), dialog_.modes().empty() ? -1 : dialog_.resolutionIndex);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fullScreen_), dialog_.fullScreen);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(immediate_), dialog_.immediateMode);
    g_signal_connect(fullScreen_, "toggled", G_CALLBACK(onFullScreenToggled), this);
    g_signal_connect(immediate_, "toggled", G_CALLBACK(onImmediateToggled), this);
    g_signal_connect(resolution_, "changed", G_CALLBACK(onResolutionChanged), this);
    g_signal_connect(noSave_, "clicked", G_CALLBACK(onNoSave), this);
    g_signal_connect(save_, "clicked", G_CALLBACK(onSave), this);
    // The handlers were connected after the values were set, so the greying has to be brought in
    // line once by hand.
    updateFullScreenControls();
    gtk_widget_show_all(page);
    // Enter or Space pressed right after opening therefore leaves without saving.
    gtk_widget_grab_focus(noSave_);
}

// Destroying the window takes its child widgets with it; the unref then gives back the reference
// taken in the constructor.
SetupWindow::~SetupWindow()
{
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

std::string SetupWindow::caption(int n, const char* fallback) const { return textOr(texts_, n, fallback); }

// Greys the controls but leaves their values alone: a save in windowed mode still writes the
// resolution and the presentation choice.
void SetupWindow::updateFullScreenControls()
{
    const bool enabled = dialog_.fullScreenControlsEnabled();
    gtk_widget_set_sensitive(resolution_, enabled);
    gtk_widget_set_sensitive(immediate_, enabled);
}

// Only sets the flag. The window stays alive until the running handler has returned and the loop
// in runSetup has checked it.
void SetupWindow::finish() { finished_ = true; }

void SetupWindow::showError(const std::string& message)
{
    showMessage(window_, caption(SETUP_TEXT_TITLE, DEFAULT_TITLE), message);
}

void SetupWindow::onFullScreenToggled(GtkToggleButton* box, gpointer self)
{
    auto* w = static_cast<SetupWindow*>(self);
    // The dialog must learn the new state first, since the update asks the dialog and not the box.
    w->dialog_.onFullScreenClicked(gtk_toggle_button_get_active(box));
    w->updateFullScreenControls();
}

void SetupWindow::onImmediateToggled(GtkToggleButton* box, gpointer self)
{
    static_cast<SetupWindow*>(self)->dialog_.onImmediateModeClicked(gtk_toggle_button_get_active(box));
}

void SetupWindow::onResolutionChanged(GtkComboBox* list, gpointer self)
{
    auto* w = static_cast<SetupWindow*>(self);
    // With mode 3 chosen and greyed row 5 reached, the dialog keeps 3 and the list is set back to
    // 3. That fires this handler again, which finds both sides equal and stops.
    w->dialog_.onResolutionChanged(gtk_combo_box_get_active(list));
    // An entry that cannot be chosen (reached with the keyboard) gives way to the choice before.
    if (gtk_combo_box_get_active(list) != w->dialog_.resolutionIndex)
        gtk_combo_box_set_active(list, w->dialog_.resolutionIndex);
}

void SetupWindow::onNoSave(GtkButton*, gpointer self) { static_cast<SetupWindow*>(self)->finish(); }

// The window closes only after a successful save. In the other cases the message is shown and the
// window stays open with the user's choices, ready for another try.
void SetupWindow::onSave(GtkButton*, gpointer self)
{
    auto* w = static_cast<SetupWindow*>(self);
    switch (w->dialog_.saveDisplaySettings()) {
    case SetupSaveResult::SAVED:
        w->finish();
        return;
    case SetupSaveResult::SIMULATOR_RUNNING:
        w->showError("Volantrix is running, and it stores its own display settings when it ends. Close it, then "
                     "save again.");
        return;
    case SetupSaveResult::FAILED:
        w->showError("The settings could not be saved to " + registryStore().filePath() + ": " + w->dialog_.saveError());
        return;
    }
}

gboolean SetupWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<SetupWindow*>(self)->finish();
    return TRUE; // the owner destroys the window
}

gboolean SetupWindow::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // FALSE passes other keys on to GTK, which needs them for focus movement, mnemonics and the
    // lists.
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    static_cast<SetupWindow*>(self)->finish();
    return TRUE;
}

// Turns '&' marks into GTK's '_' marks: "&Save && Quit" becomes "_Save & Quit". Only the first
// mark counts, later ones are dropped, and an '&' at the very end stays as text. A caption without
// a mark gets one, so "No Save" becomes "_No Save".
std::string mnemonicCaption(const std::string& caption)
{
    std::string out;
    bool marked = false;
    for (size_t i = 0; i < caption.size(); ++i) {
        char c = caption[i];
        if (c == '&' && i + 1 < caption.size()) {
            c = caption[++i];
            if (c != '&' && c != '_' && !marked) {
                out += '_';
                marked = true;
            }
        }
        out += c;
        if (c == '_')
            out += '_'; // a plain underscore
    }
    if (!marked) {
        // The first letter or digit; a byte of 0xC0 or more starts a letter beyond ASCII.
        for (size_t i = 0; i < out.size(); ++i) {
            // isalnum needs an unsigned value, as bytes above 127 may be negative in a plain char.
            // In UTF-8 a byte from 0xC0 up begins a character, so the underscore never lands
            // inside one.
            const unsigned char c = static_cast<unsigned char>(out[i]);
            if (std::isalnum(c) || c >= 0xC0) {
                out.insert(i, 1, '_');
                break;
            }
        }
    }
    return out;
}

// For labels without a mnemonic: "&Mode" becomes "Mode" and "A && B" becomes "A & B". Underscores
// stay single, since such a label shows them as they are.
std::string plainCaption(const std::string& caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i)
        out += caption[i] == '&' && i + 1 < caption.size() ? caption[++i] : caption[i];
    return out;
}

// Returns 1 when there is no desktop session or no display adapter, and 0 once the window is
// closed, saved or not.
int runSetup(int argc, char** argv)
{
    RegistryStore& store = registryStore();
    const std::string installDir = installFolder(store);
    std::vector<std::string> texts;
    // The result may be ignored: on failure the texts stay empty and the captions take their
    // fallbacks.
    readLanguageFile(setupLanguagePath(installDir, setupLanguageName(store)), texts, SETUP_TEXT_COUNT);

    // Must succeed before any widget is made, the message box below included. Unlike gtk_init it
    // returns on failure, so the reason can go to stderr.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "volantrix-setup: no display found; the display settings need a graphical desktop session\n");
        return 1;
    }
    // The graphics system would take over the termination signals and turn
    // them into events that only its own loop reads; this program's loop is the toolkit's.
    ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    std::unique_ptr<GfxSystem> system = GfxSystem::create();
    if (!system || system->adapterCount() == 0) {
        showMessage(nullptr, textOr(texts, SETUP_TEXT_TITLE, DEFAULT_TITLE), textOr(texts, SETUP_TEXT_NO_DIRECT3D, ""));
        return 1;
    }
    SetupDialog dialog(store);
    // Has to come before the window, whose constructor reads the modes and values from the dialog.
    dialog.loadDisplaySettings(buildDisplayModeList(*system));
    SetupWindow window(dialog, texts, installDir);
    // Each pass of the loop below waits for an event and handles it, then looks at the flag that
    // finish sets.
    gtk_widget_show(window.window());
    while (!window.finished())
        gtk_main_iteration();
    return 0;
}

} // namespace vx
