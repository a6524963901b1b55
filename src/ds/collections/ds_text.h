#pragma once
// The text form of the data structures: a version word naming the kind and
// the format generation, the structure's counters, then one record per
// value, all in a CStream turned into upper-case hex.
//
// Read modes: 0 the current records, 3 and 2 the two older generations'
// array layouts, 1 the legacy layout (every record read as a string).
#include <cstdint>

#include "core/values/value.h"

class CStream;

// Writes one value record (kind without marks, then its payload).
void DsWriteValue(CStream* stream, const RValue* value);

// Reads the records of one text. Every count is checked against the bytes
// left (an array's elements are promised 4 bytes each, on top of those
// already promised), nesting stops at kMaxNesting, and a damaged record
// makes Read return false.
class DsValueReader {
 public:
  static constexpr int32_t kMaxNesting = 512;

  DsValueReader(CStream* stream, int32_t mode) : stream_(stream), mode_(mode) {}
  // out is released and becomes the record's value (undefined on damage).
  bool Read(RValue* out);

 private:
  bool ReadRecord(RValue* out, int32_t depth);
  bool Promise(int64_t records);
  bool ReadArray(RValue* out, int64_t count, int32_t depth);
  bool ReadRows(RValue* out, int32_t depth);

  CStream* stream_;
  int32_t mode_;
  int64_t promised_ = 0;
};

// The stream of a text and its version word; the mode for a version within
// base + 1 .. base + 3, or -1 for any other version.
int32_t DsText_Mode(int32_t version, int32_t base, bool legacy);

// Decodes the upper-case hex of one string field of the old map text,
// advancing the cursor past it; a new memory-manager text.
char* DsLegacy_HexToText(const char** cursor);
