#pragma once
// One text in a framed panel with an OK button: how the program reports
// errors and notices once its window exists. The caller unloads itself
// before running it and loads itself again after.

#include "screens/MenuScreen.h"

namespace vx {

inline constexpr size_t MESSAGE_LENGTH_LIMIT = 1023;

// A copy of the message, cut to the longest the message pages show.
std::string messageText(const char* message);

class MessageScreen : public MenuScreen {
public:
    explicit MessageScreen(const char* message);
    ~MessageScreen() override;

    int load() override;
    void unload() override;
    void handleInput() override;
    void render() override;

    const std::string& message() const { return text_; }
    TextLabel* messageLabel() const { return messageLabel_.get(); }

private:
    std::unique_ptr<Button> ok_;
    std::unique_ptr<TextLabel> messageLabel_;
    std::unique_ptr<ScreenElement> panel_;
    std::string text_;
};

} // namespace vx
