#pragma once
// The game data file in memory and the two walks over it: the first before
// the window exists (strings, code, variables, the header, and the builtin
// registrations), the second after graphics start-up (every chunk to the
// reader of the subsystem that owns it).
//
// The image stays in memory, unmoved, until GameData_Free: readers keep
// pointers into it (texts, code). The walks patch it in place (function and
// variable ids, older byte code).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/code/code.h"

struct GameData {
  std::string path;
  std::vector<uint8_t> image;
  bool damaged = false;  // the first walk found the container or a chunk unreadable
  // String table (STRG): count and the offset list, and each entry's text
  // in the image (null for one that does not end inside it), which the
  // interpreter's string constants index.
  uint32_t stringCount = 0;
  size_t stringList = 0;
  std::vector<const char*> strings;
  // Code (CODE).
  bool codeSeen = false;
  std::vector<CodeEntryInfo> codeEntries;
  // Variables (VARI).
  size_t variableChunk = 0;
  size_t variableWords = 0;
  int32_t globalCount = 0;
  int32_t instanceCount = 0;
  // Lists kept by the second walk.
  std::vector<int32_t> globalScripts;   // GLOB
  std::vector<int32_t> gameEndScripts;  // TQEN
  size_t texturePageList = 0;           // TPAG
  std::vector<const char*> features;    // FEAT
};

GameData& Game_Data();

// Finds and reads the game file. False (after the message box "Unable to
// find game!!: %s") when it cannot be read; the caller exits with status 1.
bool RunnerLoadGame();

// Pass 1. False when the file is damaged (reported on the debug console).
bool GameData_ReadHeader(std::span<uint8_t> image);

// Pass 2: "LoadGameData()\n", then LoadGameData.
bool Runner_LoadGameData();
bool LoadGameData(std::span<uint8_t> image);

// String constant index of the string table (STRG), or null when there is
// no such entry or its text does not end inside the image.
const char* GameData_String(int32_t index);
// The string table's entry count.
int32_t GameData_StringCount();
// The same read from the image (the string table is built from it).
const char* GameData_StringInImage(int32_t index);

// Frees what the walks made and drops the image.
void GameData_Free();

// The reason the last walk failed, for messages.
const std::string& GameData_LastError();
void GameData_SetError(const std::string& text);
