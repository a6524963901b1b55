#pragma once
// Where the runner, its game and the game's saves live, and the process
// services around them. Folder texts end with one '/'.
#include <string>

// The executable's path; found once per process.
const std::string& Runner_GetExecutablePath();

// The game file's folder: its path up to its last '/' (else its last '\'),
// then one '/'; "./" for a bare file name and when no game file is known.
// Kept until the cycle's globals are reset.
const std::string& GetGameDirectory();

// The save-area prefix: "" until the header names the game; then the user's
// data folder (settings folder when the header's info flags have 0x2000),
// the runner's own folder "tessera", the game's name and '/'. A name that could leave the folder (one holding
// a separator, or "." or "..") is made safe first. Printed as
// "SavePrePend = %s\n" on the trace console when first found.
const std::string& GetSavePrePend();
// Forgets the prefix (game change) and the game directory (cycle reset).
void SavePrePend_Reset();
void GameDirectory_Reset();

// Hands the game, working and save-area folders and the sandbox switch to
// the file resolutions; called as each becomes known (the game file, the
// header, the options).
void Runner_SetFileRoots();

// The environment variable's text as a new copy from the memory manager,
// owned by the caller (MemoryManager_Free), or null when it is not set.
char* Platform_GetEnvUTF8(const char* name);

// The refresh rate of the current display mode; 0 when it cannot be read.
float Display_GetRefreshRate();
