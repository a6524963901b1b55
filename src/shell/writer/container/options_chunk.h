#pragma once
// The options chunk (OPTN), in either layout. The newer layout starts with a
// negative marker and a layout version (the runner reads only version 2);
// the older one is a row of 32-bit words, one per flag, with the constants
// at +140. Constants are pairs of texts {name, value}.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

// Option flag bits the runner reads.
inline constexpr uint64_t kOptionFullscreen = 1ull << 0;
inline constexpr uint64_t kOptionShowCursor = 1ull << 4;
inline constexpr uint64_t kOptionAltEnterFullscreen = 1ull << 9;
inline constexpr uint64_t kOptionFreezeWhenInactive = 1ull << 15;
inline constexpr uint64_t kOptionErrorsEndGame = 1ull << 21;
inline constexpr uint64_t kOptionBit23 = 1ull << 23;
inline constexpr uint64_t kOptionWholePixelBounds = 1ull << 27;
inline constexpr uint64_t kOptionUnconfinedFiles = 1ull << 28;
inline constexpr uint64_t kOptionCopyOnWriteArrays = 1ull << 29;

// The runner's own defaults: writing them changes nothing.
inline constexpr uint64_t kOptionDefaults = kOptionShowCursor | kOptionAltEnterFullscreen | (0x1Full << 10) |
                                            (1ull << 16) | (1ull << 18) | kOptionCopyOnWriteArrays;

struct OptionsDef {
  bool older_layout = false;
  int32_t layout_version = 2;  // newer layout only
  uint64_t flags = kOptionDefaults;
  int32_t int_setting = 100;                                   // newer +16, older +20
  uint32_t window_colour = 0xFFFFFF;                           // RGB
  int32_t value_36 = 0;                                        // newer +36, older +56
  int32_t value_40 = 0;                                        // newer +40, older +84
  DataWriter::Label image = DataWriter::kNoLabel;              // newer +52, older +104
  int32_t value_56 = 255;                                      // newer +56, older +112
  std::vector<std::pair<std::string, std::string>> constants;  // {name, value}
};

// The older layout has no word for some bits: bits 27 to 29 are left out
// (the runner keeps its own values for them); any other such bit set throws
// WriterError, since the runner could not see it.
void WriteOPTN(DataWriter& w, const OptionsDef& options);

}  // namespace datafile
