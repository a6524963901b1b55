#include "platform/clipboard.h"

#include <SDL.h>

namespace platform {

bool Clipboard_HasText() {
  return SDL_HasClipboardText() == SDL_TRUE;
}

std::string Clipboard_GetText() {
  char* text = SDL_GetClipboardText();
  std::string out = text != nullptr ? text : "";
  SDL_free(text);
  return out;
}

void Clipboard_SetText(const char* text) {
  SDL_SetClipboardText(text != nullptr ? text : "");
}

}  // namespace platform
