#include "setup/gtk/SetupWindow.h"

#include "host/registry/RegistryStore.h"
#include "host/window/Window.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vx {

namespace {

enum ModeColumn { COLUMN_TEXT, COLUMN_SELECTABLE, COLUMN_COUNT };

GtkWidget* framed(const std::string& title, GtkWidget* inside)
{
    GtkWidget* frame = gtk_frame_new(title.c_str());
    gtk_container_set_border_width(GTK_CONTAINER(inside), 8);
    gtk_container_add(GTK_CONTAINER(frame), inside);
    return frame;
}

GtkWidget* leftLabel(const std::string& text)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

std::string ownExecutable()
{
    std::error_code error;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : p.string();
}

// The folder the simulator takes its content from.
std::string installFolder(RegistryStore& store)
{
    RegistryKey key(store);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    std::string stored;
    if (key.openExistingKey(std::string(SETTINGS_KEY) + settingsGroupName(GROUP_GENERAL)) &&
        key.storedAs("Install Dir", REGISTRY_STRING))
        key.readString("Install Dir", stored, SETTINGS_TEXT_SIZE);
    return findInstallDir(stored, ownExecutable());
}

} // namespace

SetupWindow::SetupWindow(SetupDialog& dialog, const std::vector<std::string>& texts) : dialog_(dialog), texts_(texts)
{
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), caption(SETUP_TEXT_TITLE).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 10);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);

    // Created in the dialog's tab order: full screen, mode list, presentation, No Save, Save.
    fullScreen_ = gtk_check_button_new();
    GtkListStore* modes = gtk_list_store_new(COLUMN_COUNT, G_TYPE_STRING, G_TYPE_BOOLEAN);
    for (const SetupMode& m : dialog_.modes()) {
        GtkTreeIter row;
        gtk_list_store_append(modes, &row);
        gtk_list_store_set(modes, &row, COLUMN_TEXT, m.text.c_str(), COLUMN_SELECTABLE, gboolean(m.selectable), -1);
    }
    resolution_ = gtk_combo_box_new_with_model(GTK_TREE_MODEL(modes));
    g_object_unref(modes);
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(resolution_), cell, TRUE);
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(resolution_), cell, "text", COLUMN_TEXT, "sensitive",
                                   COLUMN_SELECTABLE, nullptr);
    gtk_widget_set_hexpand(resolution_, TRUE);
    immediate_ = gtk_check_button_new_with_label(caption(SETUP_TEXT_IMMEDIATE).c_str());
    noSave_ = gtk_button_new_with_label(caption(SETUP_TEXT_NO_SAVE).c_str());
    save_ = gtk_button_new_with_label(caption(SETUP_TEXT_SAVE).c_str());

    GtkWidget* modeGrid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(modeGrid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(modeGrid), 12);
    gtk_grid_attach(GTK_GRID(modeGrid), leftLabel(caption(SETUP_TEXT_FULLSCREEN)), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(modeGrid), fullScreen_, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(modeGrid), leftLabel(caption(SETUP_TEXT_RESOLUTION)), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(modeGrid), resolution_, 1, 1, 1, 1);
    GtkWidget* presentation = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(presentation), immediate_, FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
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
    updateFullScreenControls();
    gtk_widget_show_all(page);
    gtk_widget_grab_focus(noSave_);
}

SetupWindow::~SetupWindow()
{
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

std::string SetupWindow::caption(int n) const
{
    return n >= 0 && size_t(n) < texts_.size() ? cp1252ToUtf8(texts_[size_t(n)]) : std::string();
}

void SetupWindow::updateFullScreenControls()
{
    const bool enabled = dialog_.fullScreenControlsEnabled();
    gtk_widget_set_sensitive(resolution_, enabled);
    gtk_widget_set_sensitive(immediate_, enabled);
}

void SetupWindow::finish() { finished_ = true; }

void SetupWindow::showError(const std::string& message)
{
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                            "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption(SETUP_TEXT_TITLE).c_str());
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

void SetupWindow::onFullScreenToggled(GtkToggleButton* box, gpointer self)
{
    auto* w = static_cast<SetupWindow*>(self);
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
    w->dialog_.onResolutionChanged(gtk_combo_box_get_active(list));
    // An entry that cannot be chosen (reached with the keyboard) gives way to the choice before.
    if (gtk_combo_box_get_active(list) != w->dialog_.resolutionIndex)
        gtk_combo_box_set_active(list, w->dialog_.resolutionIndex);
}

void SetupWindow::onNoSave(GtkButton*, gpointer self) { static_cast<SetupWindow*>(self)->finish(); }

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

int runSetup(int argc, char** argv)
{
    RegistryStore& store = registryStore();
    std::vector<std::string> texts;
    readLanguageFile(setupLanguagePath(installFolder(store), setupLanguageName(store)), texts, SETUP_TEXT_COUNT);
    auto text = [&](int n) { return n < int(texts.size()) ? cp1252ToUtf8(texts[size_t(n)]) : std::string(); };

    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s: %s\n", text(SETUP_TEXT_TITLE).c_str(), text(SETUP_TEXT_NO_DIRECT3D).c_str());
        return 1;
    }
    // The graphics system would take over the termination signals and turn
    // them into events that only its own loop reads; this program's loop is the toolkit's.
    ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    std::unique_ptr<GfxSystem> system = GfxSystem::create();
    if (!system || system->adapterCount() == 0) {
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                                text(SETUP_TEXT_NO_DIRECT3D).c_str());
        gtk_window_set_title(GTK_WINDOW(box), text(SETUP_TEXT_TITLE).c_str());
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        return 1;
    }
    SetupDialog dialog(store);
    dialog.loadDisplaySettings(buildDisplayModeList(*system));
    SetupWindow window(dialog, texts);
    gtk_widget_show(window.window());
    while (!window.finished())
        gtk_main_iteration();
    return 0;
}

} // namespace vx
