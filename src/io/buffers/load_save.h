#pragma once
// Whole-file helpers over the two resolutions of io/save_area.h. Readers of
// a file the game names look in the save area first and among the game's own
// files second, so a file the game wrote hides the game's file of that name;
// writes always go to the save area.
#include <cstdint>
#include <cstdio>

// Resolution areas of the helpers here.
constexpr int32_t kLoadSavePathSize = 2048;

bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// Resolves a name for reading in the readers' order (save area, then the
// game's files) into out; false when the file is in neither.
bool LoadSave_FindFile(char* out, int32_t outSize, const char* name);

// Whole contents as a memory-manager block of size + 1 bytes, a NUL after
// the data (the caller frees it), or null when the file cannot be read.
uint8_t* LoadSave_ReadFile(const char* path, int32_t* size);  // the path as given
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);

// Reads a file of the game on a job worker and hands the contents (null and
// 0 when unreadable; then owned by the callback) to the callback there.
// False when the name or callback is missing or no job could be queued.
using LoadSaveReadCallback = void (*)(uint8_t* data, int32_t size, void* user);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user);

// Writes the file the saving resolution names, making its folders first;
// false when it cannot be opened (a refused name included).
bool LoadSave_WriteFile(const char* name, const void* data, int32_t length);
bool LoadSave_DeleteSaveFile(const char* name);

// The bytes an unprivileged writer may still put on the file system that
// holds the path (as given; its longest existing prefix is asked), or -1
// when that cannot be learnt. Writers of outside data bound what they
// write by it. Tests set the override (-1: none) to stand for a full disk.
int64_t LoadSave_FreeSpace(const char* path);
int64_t& LoadSave_FreeSpaceOverride();

// Opens a path as given (no resolution) with an fopen mode; the last part of
// the path is never followed when it is a symbolic link.
FILE* LoadSave_fopenUTF8(const char* path, const char* mode);
bool LoadSave_FileExistsUTF8(const char* path);

// Creates the folders leading to a file path (up to its last '\', else its
// last '/'); the open that follows shows whether it worked.
void File_CreateParentDirectories(const char* path);
// Creates a folder and its missing parents; true when it exists afterwards.
// A trailing separator is removed from the caller's text.
bool Directory_CreateRecursive(char* path);
