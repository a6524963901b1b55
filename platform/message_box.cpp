#include "platform/message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

bool Platform_HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

int MessageBox_Show(std::string_view title, std::string_view text, std::initializer_list<const char*> buttons,
                    int default_button, MessageBoxIcon icon) {
  if (!Platform_HasDisplay()) {
    std::string line;
    line.reserve(title.size() + text.size() + 4);
    line.append(title).append(": ").append(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    Console_WriteError(line);
    return default_button;
  }

  std::string title_z(title), text_z(text);
  std::vector<SDL_MessageBoxButtonData> data;
  int index = 0;
  for (const char* label : buttons) {
    Uint32 flags = 0;
    if (index == default_button) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.push_back({flags, index, label});
    ++index;
  }
  Uint32 kind = icon == MessageBoxIcon::Info      ? SDL_MESSAGEBOX_INFORMATION
                : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_ERROR;
  SDL_MessageBoxData box{kind,        nullptr, title_z.c_str(), text_z.c_str(), static_cast<int>(data.size()),
                         data.data(), nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0) {
    Console_WriteError(title_z + ": " + text_z + "\n");
    return default_button;
  }
  return chosen;
}

bool Clipboard_SetText(std::string_view text) {
  if (!Platform_HasDisplay() || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  std::string z(text);
  return SDL_SetClipboardText(z.c_str()) == 0;
}

}  // namespace platform
