#pragma once
// The mBuff section: "mBuff" and its zero byte, the part count (unsigned
// 16-bit), the array flag (a boolean byte), then per part its size
// (unsigned 32-bit) directly followed by that many bytes. The typed fields
// start at the next multiple of the buffer's alignment; the part bytes do
// not, so in a buffer of alignment 1 the section is packed and takes
// 9 + the sum of (4 + size) bytes.
#include <cstdint>
#include <vector>

struct MBuffSectionPart {
  int32_t offset;  // of the part's bytes
  int32_t size;
};

struct MBuffSectionLayout {
  bool tagMatches = false;
  int32_t tagEnd = 0;  // just after the tag's text as a string read takes it
  bool isArray = false;
  std::vector<MBuffSectionPart> parts;
  int32_t end = 0;              // just after the last part's bytes
  const char* fault = nullptr;  // why a section with the right tag is refused
  // A typed field that the buffer ends before: where its read starts (before
  // the alignment the read applies) and its buffer type; -1 for a fault of
  // another kind.
  int32_t missingAt = -1;
  int32_t missingType = 0;
  bool noPart = false;  // a single-buffer section with a part count of 0
};

// Walks a section that starts at `start` in bytes [0, size) without reading
// outside them. True when the tag matches and every field and part lies
// inside; otherwise tagMatches or fault says why.
bool MBuffSection_Scan(const uint8_t* bytes, int32_t size, int32_t start, int32_t alignment,
                       MBuffSectionLayout* out);

// Where a section of parts of these sizes would end, written from `start`
// with the alignment.
int64_t MBuffSection_End(int64_t start, int32_t alignment, const std::vector<int32_t>& sizes);
