#pragma once
// The table of the ten best scores, kept in "hiscore.dat" in the save area
// between runs: cleared at start-up, loaded with the builtins, written at
// shutdown when a score was added. The highscore_ builtins and
// draw_highscore work on it.
#include <cstdint>

constexpr int32_t kHighScorePlaces = 10;

// Every place becomes "<nobody>" with 0; the changed flag stays as it is.
void HighScore_Clear();
// Puts the score at the first place whose value is smaller, after any equal
// ones; nothing when no place is smaller.
void HighScore_Add(const char* name, int32_t value);
// Places 1 to 10; other places give null and 0.
const char* HighScore_GetName(int32_t place);
int32_t HighScore_GetValue(int32_t place);
bool HighScore_Changed();

void HighScore_Load();
void HighScore_Save();

// The file's bytes for the table, and the table from such bytes (the reader
// stays inside them whatever they claim). Exposed for tests.
uint8_t* HighScore_Encode(int32_t* length);  // memory-manager block
void HighScore_Decode(const uint8_t* data, int32_t size);
