#pragma once
// Loading native shared objects named by a game: open by path (never by a
// search of the current directory), look up exports, release.
#include <string>

// The module, or null with the loader's own text in *error and the system's
// error number (0 when it gave none) in *code.
void* NativeLibrary_Open(const char* path, std::string* error, int* code);
// The export of that name. ELF linkers read '@' in a symbol name as a
// version mark, so a name holding '@' is also looked up with each '@'
// spelt '$', the spelling our libraries export such names under.
void* NativeLibrary_Find(void* module, const char* name);
void NativeLibrary_Close(void* module);
