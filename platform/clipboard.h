#pragma once
// The system clipboard's text, over SDL. Without a video driver (or under
// the offscreen one) the clipboard holds nothing.
#include <string>

namespace platform {

bool Clipboard_HasText();
// UTF-8; empty when there is none.
std::string Clipboard_GetText();
// An empty text clears the clipboard.
void Clipboard_SetText(const char* text);

}  // namespace platform
