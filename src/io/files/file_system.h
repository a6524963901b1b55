#pragma once
// Files and folders by path, the attribute bits games pass and receive, the
// wildcard search behind file_find_first, the pieces of a file name, and
// the process's environment (temporary folder, command-line parameters).
//
// Attribute bits as games see them on this platform: 1 the file is not
// writable, 2 the name begins with a dot, 16 a folder, 32 a regular file.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kFileAttrReadOnly = 1;
constexpr int32_t kFileAttrHidden = 2;
constexpr int32_t kFileAttrDirectory = 16;
constexpr int32_t kFileAttrArchive = 32;
constexpr int32_t kFileAttrMask = 0x37;

// On paths as given (no resolution).
bool Platform_DirectoryExists(const char* path);
// True for anything that is neither a folder nor a device.
bool Platform_FileExists(const char* path);
bool Platform_CreateDirectory(const char* path);
bool Platform_RenameFile(const char* from, const char* to);
// The attribute bits of a path (not following a last symbolic link); -1
// when nothing is there.
int32_t Platform_FileAttributes(const char* path);

// Deletes the folder and everything below it. A symbolic link is removed
// itself, never followed; read-only entries go as well. Stops at the first
// entry that cannot be deleted (false), leaving what was deleted so far.
bool Directory_Destroy(const char* path);

// The attribute bits of the file the name resolves to (saving resolution
// first, then reading); 0 when neither exists.
int32_t File_GetAttributes(const char* name);

// The names (no folder) that the resolved masks match, save area first,
// each once, filtered by the requested attribute bits as file_find_first
// does; "." and ".." never.
std::vector<std::string> FileFind_Collect(const char* mask, int32_t attributes);

// File-name pieces; '\' and '/' both separate.
std::string Filename_GetName(const char* name);
std::string Filename_GetExtension(const char* name);
std::string Filename_ChangeExtension(const char* name, const char* extension);

// The runner's command-line argument table (parameter_count,
// parameter_string): every token of the command line in order, the program
// path and option values included. The shell's tokenizer fills it at each
// parse; until then it is empty.
std::vector<std::string>& Parameter_Table();
int32_t Parameter_GetCount();
const char* Parameter_GetString(int32_t index);  // null outside the table
