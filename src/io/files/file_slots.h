#pragma once
// The numbered file handles of the file_bin_ and file_text_ builtins.
#include <cstdint>
#include <string>

// What file_text_read_string and then file_text_readln do to text file n
// open for reading, without making their strings: the line read_string
// would give into *line (cut at no NUL), the reading past its line end.
// False, with nothing done, when n names no text file open for reading
// (where the builtins report their error).
bool FileSlots_ReadTextLine(int32_t n, std::string* line);

// At shutdown (the runner shell calls it): every open binary and text file
// is closed, those opened for writing written back; a text file whose
// write-back fails gets a debug-console line.
void FileSlots_CloseAll();
