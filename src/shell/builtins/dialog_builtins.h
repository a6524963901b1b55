#pragma once
// The dialog, information and high-score builtins: they open input's
// dialogs with the game's caption, serve a connected debugger while a modal
// one waits, and read and draw the high-score table.
#include <string>

// The caption of the dialogs: the game's display name, "Made with Tessera"
// while it has none.
std::string Dialog_Caption();
// Registers them, first in the interaction group.
void Dialog_RegisterBuiltins();
