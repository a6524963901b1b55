#pragma once
// Modal message boxes. With a display they are SDL message boxes; headless
// (no display, or SDL's offscreen/dummy video driver) the text goes to
// standard error and the default button is taken, so nothing ever blocks.
#include <initializer_list>
#include <string_view>

namespace platform {

enum class MessageBoxIcon { Info, Warning, Error };

// True when a person could see a window (an X11 or Wayland display and a
// video driver that shows windows).
bool Platform_HasDisplay();

// Shows the message with the given buttons and returns the index of the one
// chosen; headless, or when the box cannot be shown, returns default_button.
int MessageBox_Show(std::string_view title, std::string_view text, std::initializer_list<const char*> buttons,
                    int default_button = 0, MessageBoxIcon icon = MessageBoxIcon::Error);

// Puts text on the clipboard (used by the error dialog's Copy button).
// Returns false when there is no clipboard to write to.
bool Clipboard_SetText(std::string_view text);

}  // namespace platform
