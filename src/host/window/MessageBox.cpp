/*
 * Shows a message and returns the number of the button chosen. A request goes to the replacement
 * handler if one is set, otherwise to an SDL box, and to standard error when SDL has no usable
 * display driver or the box fails. The handler gets the text still in code page 1252; the other
 * two routes convert it to UTF-8.
 */
#include "host/window/MessageBox.h"

#include "host/process/TerminationSignals.h"
#include "host/window/Window.h"

#include <SDL.h>

#include <cstdio>

namespace vx {

namespace {

std::function<int(const MessageBoxRequest&)> replacement;

int toStandardError(const MessageBoxRequest& r)
{
    if (r.caption.empty())
        std::fprintf(stderr, "%s\n", cp1252ToUtf8(r.text).c_str());
    else
        std::fprintf(stderr, "%s: %s\n", cp1252ToUtf8(r.caption).c_str(), cp1252ToUtf8(r.text).c_str());
    return r.buttons == BUTTONS_ABORT_RETRY_IGNORE ? ANSWER_ABORT : ANSWER_OK;
}

Uint32 iconFlag(MessageBoxIcon icon)
{
    switch (icon) {
    case MESSAGE_ERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MESSAGE_WARNING:
    // SDL has no question icon, so a question shares the warning one.
    case MESSAGE_QUESTION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

void setMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler) { replacement = std::move(handler); }

int showMessageBox(Window* owner, const MessageBoxRequest& request)
{
    if (replacement)
        return replacement(request);
    // The offscreen driver has no way to show a box, and no display means no driver.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)
        return toStandardError(request);

    // The SDL structure below holds bare pointers to these strings and to the button arrays, so
    // they must stay alive until SDL_ShowMessageBox returns.
    std::string caption = cp1252ToUtf8(request.caption), text = cp1252ToUtf8(request.text);
    SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK, "OK"}};
    SDL_MessageBoxButtonData ari[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_ABORT, "Abort"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_RETRY, "Retry"},
        {0, ANSWER_IGNORE, "Ignore"},
    };
    bool threeButtons = request.buttons == BUTTONS_ABORT_RETRY_IGNORE;
    SDL_MessageBoxData data{};
    data.flags = iconFlag(request.icon);
    data.window = owner ? owner->sdlWindow() : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = threeButtons ? 3 : 1;
    data.buttons = threeButtons ? ari : ok;
    int answer = 0;
    // SDL shows the box from a forked helper and waits for it.
    watchForegroundHelper(true);
    const int shown = SDL_ShowMessageBox(&data, &answer);
    // Ended before the result is looked at, so that both returns below leave the watch off.
    watchForegroundHelper(false);
    // A negative answer means the box went away without a button being chosen; the message is then
    // printed and the fixed answer given.
    if (shown != 0 || answer < 0)
        return toStandardError(request);
    return answer;
}

} // namespace vx
