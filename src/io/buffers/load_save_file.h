#pragma once
// An open file held whole in memory: opening reads the file into a grow
// buffer, every read and write works on that buffer (its position is the
// file position, its size the file size, its used size the bytes to write
// back), and closing a file opened for writing writes it back in one piece.
// Nothing touches the disk in between.
#include <cstdint>

class IBuffer;

struct LoadSaveFile {
  IBuffer* contents;
  bool textMode;      // 't' in the mode
  char* path;         // where the contents go at close; null when read-only
  bool writeOnClose;  // 'w', 'a' or '+' in the mode
};

// A resolved path and an fopen-style mode ('r' and 'a' load the file, from
// the game's files first; 't' skips a UTF-8 byte-order mark; 'w', 'a' and
// '+' write at close; 'a' starts at the end). Null only for a reading mode
// whose file was not found.
LoadSaveFile* LoadSave_fopen(const char* path, const char* mode);
// A read-only handle over a copy of bytes (no path, never written).
LoadSaveFile* LoadSave_fopenBytes(const void* bytes, int32_t length);
// Writes back when needed and frees everything; false when a write-back failed.
bool LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_fread(void* memory, int32_t elementSize, int32_t count, LoadSaveFile* file);
int32_t LoadSave_fwrite(const void* memory, int32_t elementSize, int32_t count, LoadSaveFile* file);
// origin 0 start, 1 current, 2 end; returns the position.
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin);
int32_t LoadSave_ftell(LoadSaveFile* file);
// The next byte; at or past the end 0xFF, and the position still moves on.
int32_t LoadSave_fgetc(LoadSaveFile* file);
// Writes the text with each line feed not after a carriage return as CR LF.
int32_t LoadSave_fputs(LoadSaveFile* file, const char* text);
// Skips white space and reads the longest number strtod accepts there;
// false (and no move) when there is none.
bool LoadSave_ReadReal(LoadSaveFile* file, double* out);
bool LoadSave_feof(LoadSaveFile* file);
bool LoadSave_eoln(LoadSaveFile* file);
