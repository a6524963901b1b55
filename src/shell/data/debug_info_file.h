#pragma once
// The debug-information file beside the game file (its name with the
// extension ".kkdebug"): a container like the data file whose DBGI chunk
// gives each code entry its debug record (position table and source text),
// used when code objects are made.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DebugInfoFile {
  std::vector<uint8_t> image;
  // DBGI: t indices, then u offsets; entry i's record is at
  // offsets[indices[i]].
  size_t indices = 0;
  uint32_t indexCount = 0;
  size_t offsets = 0;
  uint32_t offsetCount = 0;
  size_t scripts = 0;  // SCPT data after its first word
  uint32_t instanceCount = 0;
  size_t instances = 0;  // INST list after its count
};

DebugInfoFile& Game_DebugInfo();

// Reads the file when it exists; a file whose size disagrees with its
// container, or whose tables run past their chunk, is dropped whole.
void DebugInfo_Read(const std::string& path);
// Takes an image already in memory (the same checks).
bool DebugInfo_Take(std::vector<uint8_t> image);
// The debug record of a code entry, or null when there is none or it does
// not fit in the file.
const uint8_t* DebugInfo_ForCode(int32_t codeIndex);
void DebugInfo_Free();
