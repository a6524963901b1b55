#pragma once
// Saved games: the whole running state (shell globals, global variables,
// cameras, every running room with its instances, the virtual keys) written
// into a buffer, and a queued load read back at the start of the next step.
#include <cstdint>

class IBuffer;

constexpr int32_t kSavedGameMark = 852;
constexpr int32_t kSavedGameBufferSize = 131072;

// game_save: a new grow buffer of alignment 1, written to the save area.
void Game_Save(const char* fileName);
// game_save_buffer: at the buffer's position and alignment; false with no
// buffer of that index.
bool Game_SaveBuffer(int32_t buffer);
// Writes the five sections at the buffer's position.
void Game_WriteSave(IBuffer* buffer);
// game_load and game_load_buffer: queue a load (warnings on the debug
// console when refused).
void Game_Load(const char* fileName);
bool Game_LoadBuffer(int32_t buffer);
// Once per step before input: reads the queued buffer from its start,
// section by section, stopping at the first that fails.
void Game_ProcessPendingLoad();
// Reads the sections from the buffer's start; false at the first that fails
// (earlier sections stay replaced).
bool Game_ReadSave(IBuffer* buffer);
// Forgets a queued load (shutdown frees the buffers).
void SavedGame_Forget();
// The bodies of game_save, game_load, game_save_buffer and game_load_buffer
// in their places in the game group.
void SavedGame_RegisterBuiltins();
