// The chain walks of the FUNC and VARI chunks.
#include "shell/data/code_references.h"

#include <cstdio>

#include "shell/data/game_image.h"

namespace {

constexpr uint16_t kPushRefMarker = 0xFFF5;
constexpr uint32_t kPushRefFlags = 0x06000000u;
constexpr size_t kFunctionRecord = 12;
constexpr size_t kOldVariableRecord = 12;
constexpr size_t kNewVariableRecord = 20;
constexpr size_t kVariableMinimum = 32;

int64_t SignExtend(uint32_t v, int bits) {
  uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>(((v & ((sign << 1) - 1)) ^ sign) - sign);
}

std::string Damaged(const char* what, const char* name) {
  return std::string("Error on load\nDamaged ") + what + " reference chain of " + (name ? name : "?") + "\n";
}

// An occurrence count no larger than the image has words.
bool PlausibleCount(std::span<const uint8_t> image, uint32_t count) {
  return count <= image.size() / 4;
}

struct Record {
  const char* name;
  uint32_t count;
  uint32_t first;
};

// {name offset, occurrence count, first occurrence} at the record's tail.
bool ReadRecord(std::span<const uint8_t> image, size_t at, size_t tail, Record* r) {
  uint32_t nameOffset = 0;
  if (!Image_U32(image, at, &nameOffset) || !Image_U32(image, at + tail, &r->count) ||
      !Image_U32(image, at + tail + 4, &r->first))
    return false;
  r->name = Image_Text(image, nameOffset);
  return r->name != nullptr;
}

// One function chain. Newer layout: the chain word is the occurrence
// itself, marked as a reference push when the half-word 4 bytes before it
// says so; older: the word after the occurrence.
bool WalkFunctionChain(std::span<uint8_t> image, const Record& r, int32_t id, bool newLayout) {
  if (!PlausibleCount(image, r.count)) return false;
  int64_t at = r.first;
  for (uint32_t k = 0; k < r.count; ++k) {
    int64_t word = newLayout ? at : at + 4;
    if (at < 4 || !Image_Fits(image, static_cast<size_t>(word), 4)) return false;
    uint32_t distance = 0;
    uint16_t marker = 0;
    Image_U32(image, static_cast<size_t>(word), &distance);
    Image_U16(image, static_cast<size_t>(at - 4), &marker);
    uint32_t value = static_cast<uint32_t>(id);
    if (newLayout && marker == kPushRefMarker) value |= kPushRefFlags;
    Image_PutU32(image, static_cast<size_t>(word), value);
    at += static_cast<int32_t>(distance);
  }
  return true;
}

// One variable chain: the reference after each occurrence keeps its top five
// bits and takes the id in its low 27; its low 28 bits (older: 29) were the
// signed distance to the next occurrence.
bool WalkVariableChain(std::span<uint8_t> image, const Record& r, int32_t id, bool newLayout) {
  if (!PlausibleCount(image, r.count)) return false;
  int64_t at = r.first;
  const int bits = newLayout ? 28 : 29;
  for (uint32_t k = 0; k < r.count; ++k) {
    if (at < 0 || !Image_Fits(image, static_cast<size_t>(at) + 4, 4)) return false;
    uint32_t old = 0;
    Image_U32(image, static_cast<size_t>(at) + 4, &old);
    Image_PutU32(image, static_cast<size_t>(at) + 4,
                 (old & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu));
    at += SignExtend(old, bits);
  }
  return true;
}

// The newer chunk's counts {globals, instances (0 reads as 2), largest
// local count} size the tables, with room for (size + 7) / 20 names.
// Every global, instance and local variable the counts announce has a record
// in the chunk, so no count may exceed the records there: a damaged count is
// refused before any table is sized by it.
bool SizeVariableTables(std::span<const uint8_t> image, ChunkSpan chunk, const VariableResolvers& resolve) {
  uint32_t counts[3] = {};
  for (size_t i = 0; i < 3; ++i) Image_U32(image, chunk.offset + 4 * i, &counts[i]);
  const size_t records = (chunk.size - 12) / kNewVariableRecord;
  for (uint32_t count : counts)
    if (count > records) return false;
  int32_t instances = counts[1] == 0 ? 2 : static_cast<int32_t>(counts[1]);
  resolve.size(static_cast<int32_t>(counts[0]), instances, static_cast<int32_t>(counts[2]),
               static_cast<int32_t>((chunk.size + 7) / kNewVariableRecord));
  return true;
}

// One record: the id by name (newer: and kind, -6 when the record's id
// says builtin), then its chain.
bool ResolveVariableRecord(std::span<uint8_t> image, size_t at, bool newLayout,
                           const VariableResolvers& resolve, std::string* error) {
  Record r{};
  if (!ReadRecord(image, at, (newLayout ? kNewVariableRecord : kOldVariableRecord) - 8, &r)) {
    *error = "Error on load\nA variable record names no text inside the file\n";
    return false;
  }
  int32_t id = -1;
  if (newLayout) {
    uint32_t kind = 0, recordId = 0;
    Image_U32(image, at + 4, &kind);
    Image_U32(image, at + 8, &recordId);
    id = resolve.byKind(r.name, static_cast<int32_t>(recordId) == -6 ? -6 : static_cast<int32_t>(kind));
  } else {
    id = resolve.byName(r.name);
  }
  if (id < 0) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error on load\nUnable to find variable %s\n", r.name);
    *error = text;
    return false;
  }
  if (WalkVariableChain(image, r, id, newLayout)) return true;
  *error = Damaged("variable", r.name);
  return false;
}

uint32_t FunctionRecordCount(std::span<const uint8_t> image, ChunkSpan chunk, bool newLayout) {
  if (!newLayout) return static_cast<uint32_t>(chunk.size / kFunctionRecord);
  uint32_t count = 0;
  if (chunk.size < 4 || !Image_U32(image, chunk.offset, &count)) return 0;
  return count;
}

}  // namespace

size_t FUNC_LocalsOffset(std::span<const uint8_t> image, ChunkSpan chunk, bool newLayout) {
  if (!newLayout) return chunk.offset + chunk.size;
  return chunk.offset + 4 + kFunctionRecord * FunctionRecordCount(image, chunk, newLayout);
}

bool FUNC_ResolveChains(std::span<uint8_t> image, ChunkSpan chunk, bool newLayout,
                        const FunctionResolver& resolve, std::string* error) {
  uint32_t count = FunctionRecordCount(image, chunk, newLayout);
  size_t first = chunk.offset + (newLayout ? 4 : 0);
  if (newLayout && (chunk.size < 4 || count > (chunk.size - 4) / kFunctionRecord)) {
    *error = "Error on load\nThe function chunk's record count runs past the chunk\n";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Record r{};
    if (!ReadRecord(image, first + kFunctionRecord * i, 4, &r)) {
      *error = "Error on load\nA function record names no text inside the file\n";
      return false;
    }
    int32_t id = -1;
    if (!resolve(r.name, &id)) {
      char text[1024];
      std::snprintf(text, sizeof text, "Error on load\nUnable to find function %s\n", r.name);
      *error = text;
      return false;
    }
    if (!WalkFunctionChain(image, r, id, newLayout)) {
      *error = Damaged("function", r.name);
      return false;
    }
  }
  return true;
}

bool VARI_ResolveChains(std::span<uint8_t> image, ChunkSpan chunk, bool newLayout,
                        const VariableResolvers& resolve, std::string* error) {
  if (chunk.size < kVariableMinimum) {
    if (resolve.size) resolve.size(0, 0, 0, 0);
    return true;
  }
  size_t at = chunk.offset;
  const size_t end = chunk.offset + chunk.size;
  const size_t recordSize = newLayout ? kNewVariableRecord : kOldVariableRecord;
  if (newLayout) {
    if (!SizeVariableTables(image, chunk, resolve)) {
      *error = "Error on load\nThe variable counts exceed the variable records\n";
      return false;
    }
    at += 12;
  }
  for (; end - at >= recordSize; at += recordSize) {
    uint32_t nameOffset = 0;
    Image_U32(image, at, &nameOffset);
    if (newLayout && nameOffset == 0) break;
    if (!ResolveVariableRecord(image, at, newLayout, resolve, error)) return false;
  }
  return true;
}
