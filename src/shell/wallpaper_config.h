#pragma once
// The configuration a live wallpaper declares and its host edits. The values
// are kept as JSON (the form they travel in); `wallpaper_config` hands the
// game a struct built from them.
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
// The values struct as a new struct value; false before any configuration.
bool WallpaperConfig_Get(RValue* out);
// Forgets the configuration (game end, tests).
void WallpaperConfig_Clear();

// `wallpaper_set_config` and the `wallpaper_config` variable.
void WallpaperConfig_RegisterBuiltins();
void WallpaperConfig_RegisterVariables();
