#pragma once
// Message boxes on the main window. Without a display (or when the window
// system cannot show one) the message goes to standard error instead.

#include <functional>
#include <string>

namespace vx {

class Window;

enum MessageBoxIcon { MESSAGE_ERROR, MESSAGE_WARNING, MESSAGE_QUESTION, MESSAGE_INFORMATION };
enum MessageBoxButtons { BUTTONS_OK, BUTTONS_ABORT_RETRY_IGNORE };
// The button chosen, numbered as the platform's message boxes number them.
enum MessageBoxAnswer { ANSWER_OK = 1, ANSWER_ABORT = 3, ANSWER_RETRY = 4, ANSWER_IGNORE = 5 };

struct MessageBoxRequest {
    std::string caption, text; // code page 1252
    MessageBoxIcon icon = MESSAGE_ERROR;
    MessageBoxButtons buttons = BUTTONS_OK;
};

// Shows the box and waits for the answer. On standard error an OK box answers
// OK and an Abort/Retry/Ignore box answers Abort (nobody can choose).
int showMessageBox(Window* owner, const MessageBoxRequest& request);

// Replaces the boxes (tests answer them from a script); an empty handler
// restores the real boxes.
void setMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler);

} // namespace vx
