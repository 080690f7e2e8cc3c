#pragma once
// Which controllers can be used right now: one row per controller number
// (keyboard, the serial interfaces on COM1 to COM4, the parallel-port
// interface, then each game controller) with its name, its status and what
// to do about it, green when usable and red when not. Every transmitter
// interface is opened once when the page is prepared, listened to for a
// signal and closed again. The legend button shows which interfaces work.

#include "screens/MenuScreen.h"
#include "shell/KeyAction.h"
#include "shell/PortStatus.h"

#include <array>
#include <memory>

namespace vx {

inline constexpr int CONTROLLER_LIST_COLUMNS = 3;
// How long an interface that opened is given to deliver a signal.
inline constexpr uint32_t SIGNAL_WAIT_MS = 500;

class ControllerListScreen : public MenuScreen {
public:
    ControllerListScreen();
    ~ControllerListScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void render() override;

    int rowCount() const { return rowCount_; }
    int rowStatus(int row) const { return rowStatus_[size_t(row)]; }
    TextLabel* nameLabel(int row) const { return nameLabels_[size_t(row)].get(); }
    TextLabel* statusLabel(int row) const { return statusLabels_[size_t(row)].get(); }
    TextLabel* actionLabel(int row) const { return actionLabels_[size_t(row)].get(); }
    Button* closeButton() const { return closeButton_.get(); }
    Button* legendButton() const { return legendButton_.get(); }

private:
    void probeInterfaceStatus();
    void fillStatusRows();

    std::unique_ptr<Button> closeButton_;
    std::unique_ptr<Button> legendButton_;
    std::unique_ptr<TextLabel> noteLabel_;
    int rowCount_ = 0;
    std::array<int, CONTROLLER_COUNT> rowStatus_{};
    std::array<GfxColour, CONTROLLER_COUNT> rowColours_{};
    std::array<std::unique_ptr<TextLabel>, CONTROLLER_COUNT> nameLabels_, statusLabels_, actionLabels_;
    std::array<std::unique_ptr<TextLabel>, CONTROLLER_LIST_COLUMNS> headingLabels_;
    std::array<float, CONTROLLER_LIST_COLUMNS> columnX_{};
    float firstRowY_ = 0;
};

} // namespace vx
