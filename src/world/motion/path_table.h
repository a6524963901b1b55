// The table of paths: a path's id is its slot. Deleting a path empties its
// slot for good; ids are never reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "world/motion/path.h"

void Path_Init();
void Path_FreeAll();

// A new empty path named "__newpath<index>".
int Path_Add();
// Puts a path (from the game data) into slot `index`, growing the table to
// reach it; for the chunk reader.
void Path_Set(int index, std::string name, std::unique_ptr<CPath> path);

CPath* Path_Get(int index);  // null outside the table or for an empty slot
bool Path_Exists(int index);
bool Path_Delete(int index);
// Copies into a new slot at the end; -1 when the source does not exist.
int Path_Duplicate(int index);

enum class PathAssignResult { kAssigned, kFailed, kToItself };
// dest <- src; an empty dest slot receives a new path.
PathAssignResult Path_Assign(int dest, int src);

int Path_Find(const std::string& name);  // exact, first match; -1 when none
const char* Path_GetName(int index);     // "<undefined>" for no path
int Path_Number();                       // slots, empty ones included
int Path_CountLive();

// Reads the PATH chunk of a game data image (chunk data at chunkOffset,
// chunkSize bytes) into a fresh table: exactly count slots, empty ones null.
// A damaged chunk loads what lies inside the image and gives false.
bool Path_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize);
