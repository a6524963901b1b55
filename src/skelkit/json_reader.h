#pragma once
// Reads a rig document (see FORMATS.md) into skeleton data. Image names
// are looked up in the atlas. The reader keeps the text of its last error;
// a failed read makes nothing. Readers share no state, so several may run
// at once on different threads.
#include <cstddef>
#include <memory>
#include <string>

#include "skelkit/data.h"

namespace skelkit {

class Atlas;

struct SkeletonJson {
  explicit SkeletonJson(const Atlas* atlas) : atlas(atlas) {}
  const Atlas* atlas;
  std::string error;  // the last read's failure, empty after a success
};

// Reads `length` bytes of text (no terminator needed; zero bytes and blanks
// may follow the document).
std::unique_ptr<SkeletonData> ReadSkeletonJson(SkeletonJson& reader, const char* text, size_t length);

}  // namespace skelkit
