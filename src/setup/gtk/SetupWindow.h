#pragma once
// The display-settings dialog on GTK: the controls of the dialog, in its tab
// order, each forwarding to the SetupDialog it shows. Captions mark their
// mnemonic with '&' ("&&" is a plain '&'), as the language files write them;
// one without a mark gets its first letter. Escape closes as No Save does.

#include "setup/SetupDialog.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace vx {

class SetupWindow {
public:
    // `texts` are the program's language texts (code page 1252); a missing
    // one leaves its caption empty, except the title and the two buttons,
    // which have English texts of their own. The window's icon comes from
    // the icon theme folder installed beside `installDir`.
    SetupWindow(SetupDialog& dialog, const std::vector<std::string>& texts, const std::string& installDir);
    virtual ~SetupWindow();
    SetupWindow(const SetupWindow&) = delete;
    SetupWindow& operator=(const SetupWindow&) = delete;

    GtkWidget* window() const { return window_; }
    GtkWidget* fullScreenBox() const { return fullScreen_; }
    GtkWidget* resolutionList() const { return resolution_; }
    GtkWidget* immediateBox() const { return immediate_; }
    GtkWidget* noSaveButton() const { return noSave_; }
    GtkWidget* saveButton() const { return save_; }
    // Set by Save (when it saved) and No Save; the caller's loop ends then.
    bool finished() const { return finished_; }

private:
    static void onFullScreenToggled(GtkToggleButton* box, gpointer self);
    static void onImmediateToggled(GtkToggleButton* box, gpointer self);
    static void onResolutionChanged(GtkComboBox* list, gpointer self);
    static void onNoSave(GtkButton* button, gpointer self);
    static void onSave(GtkButton* button, gpointer self);
    static gboolean onDelete(GtkWidget* window, GdkEvent* event, gpointer self);
    static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);

    // Text n as UTF-8, or `fallback` when the language file gave none.
    std::string caption(int n, const char* fallback = "") const;
    void updateFullScreenControls();
    void finish();
    void showError(const std::string& message);

    SetupDialog& dialog_;
    std::vector<std::string> texts_;
    GtkWidget* window_ = nullptr;
    GtkWidget* fullScreen_ = nullptr;
    GtkWidget* resolution_ = nullptr;
    GtkWidget* immediate_ = nullptr;
    GtkWidget* noSave_ = nullptr;
    GtkWidget* save_ = nullptr;
    bool finished_ = false;
};

// A caption's '&' mark as GTK's mnemonic underscore (the first letter when
// there is none); other underscores are kept as they are.
std::string mnemonicCaption(const std::string& caption);
// The caption without its mark, for places that take no mnemonic.
std::string plainCaption(const std::string& caption);

// The program: the language texts, the dialog until Save or No Save. 0, or 1
// when no display (or no graphics system) can be reached.
int runSetup(int argc, char** argv);

} // namespace vx
