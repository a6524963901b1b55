#pragma once
// Chunks that are plain lists: the global scripts (GLOB) and the game-end
// scripts (TQEN), each a count and that many 32-bit code indices, and the
// feature list (FEAT), a count and that many text references (the runner
// keeps "the texts named by its offsets", counted like its other lists).
#include <cstdint>
#include <span>
#include <string>

#include "shell/writer/container/data_writer.h"

namespace datafile {

void WriteGLOB(DataWriter& w, std::span<const int32_t> code_indices);
void WriteTQEN(DataWriter& w, std::span<const int32_t> code_indices);
void WriteFEAT(DataWriter& w, std::span<const std::string> features);

}  // namespace datafile
