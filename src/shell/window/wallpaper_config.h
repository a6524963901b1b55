#pragma once
// The configuration a live wallpaper declares and its host edits. It is one
// script struct {"type": "config", "value": values} kept for the whole run:
// `wallpaper_config` hands the game the values struct itself, the host's
// messages change it in place, and what the game writes into it is what the
// host is sent.
#include <string>

class WallpaperLink;
struct RValue;

// Handles one message from the host; replies go through link (null: none).
void WallpaperConfig_HandleMessage(WallpaperLink* link, const std::string& text);
// The definition message and the current configuration message; empty
// before any `wallpaper_set_config`.
std::string WallpaperConfig_DefinitionText();
std::string WallpaperConfig_Text();
// Sends the definition (when there is one) and then the configuration.
void WallpaperConfig_SendAll(WallpaperLink* link);
// The values struct (a reference to the live one); false before any
// configuration.
bool WallpaperConfig_Get(RValue* out);
// Forgets the configuration (a new game's cycle, tests).
void WallpaperConfig_Clear();

// `wallpaper_set_config`, and the `wallpaper_config` variable at the place
// the world registered for it.
void WallpaperConfig_RegisterBuiltins();
void WallpaperConfig_RegisterVariables();
