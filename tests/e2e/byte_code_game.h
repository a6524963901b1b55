#pragma once
// The game's own data file as the content build writes it, run as byte code:
// the named events get the given code, every other event is empty.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/writer/code/bytecode_asm.h"

// The first room and the facility's rooms; false with *error on failure.
bool Runner_BuildByteCodeGame(const std::map<std::string, datafile::CodeBlob>& byteCodeOf,
                              std::vector<uint8_t>* image, std::string* error);
