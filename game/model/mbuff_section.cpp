// The mBuff section scripts: an mBuff written to and read from a buffer at
// its position, and saved alone as a file. Each part moves as one block.
//
// The reader walks the whole section before it makes anything: a section
// that is cut short, or whose sizes run past the bytes there are, is refused
// with one line and an undefined result, and no part buffer is made. The
// writer looks up every part and checks the room a buffer that cannot grow
// has before it writes a byte.
#include "game/model/mbuff_section.h"

#include <algorithm>

#include "game/common/script_constants.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_STRING(kTag, "mBuff");

TQL_BUILTIN(buffer_save);

TQL_BUILTIN(buffer_read);

using tql::Arg;

namespace {

constexpr int32_t kMaxParts = 65535;

// Writes the section for the parts; false (nothing written) when refused.
bool WriteSection(IBuffer* destination, const std::vector<mesh::Part>& parts, bool isArray) {
  if (parts.size() > kMaxParts) {
    mesh::DebugLine("Error in script mbuff_write_to_buffer: an mBuff holds at most %d parts, this one %d",
                    kMaxParts, static_cast<int>(parts.size()));
    return false;
  }
  std::vector<int32_t> sizes;
  for (const mesh::Part& p : parts) {
    if (p.buffer == destination) {
      Error_Report("Source and Destination buffers can't be the same");
      return false;
    }
    sizes.push_back(p.buffer->size);
  }
  if (destination->type != buffer_grow) {
    const int64_t end = MBuffSection_End(destination->position, destination->alignment, sizes);
    if (end > destination->size) {
      mesh::DebugLine(
          "Error in script mbuff_write_to_buffer: the section needs the buffer to reach %lld "
          "bytes, it holds %d",
          static_cast<long long>(end), destination->size);
      return false;
    }
  }
  destination->WriteValue(BUFFER_STRING, &kTag.value());
  Buffer_PutNumber(destination, BUFFER_U16, static_cast<double>(parts.size()));
  const RValue flag(isArray);
  destination->WriteValue(BUFFER_BOOL, &flag);
  for (const mesh::Part& p : parts) {
    const int32_t s = p.buffer->size;
    Buffer_PutNumber(destination, BUFFER_U32, s);
    Buffer_CopyMemory(destination, p.buffer->data, s, 0, s, destination->position,
                      destination->type == buffer_grow, destination->type == buffer_wrap, false);
    destination->Seek(1, s);
  }
  return true;
}

// A new grow buffer of alignment 1 holding the bytes, position 0.
int32_t NewPart(const uint8_t* bytes, int32_t size) {
  const int32_t index = Buffer_Create(size, buffer_grow, 1);
  IBuffer* b = Buffer_Get(index);
  if (b && size > 0) {
    std::memcpy(b->data, bytes, static_cast<size_t>(size));
    b->usedSize = size;
  }
  return index;
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_write_to_buffer) {
  ScriptFrame frame("tql_Script_mbuff_write_to_buffer");
  RValue_AssignUndefined(&result);
  IBuffer* destination = mesh::BufferOf(Arg(argc, args, 0));
  std::vector<mesh::Part> parts;
  if (!destination || !mesh::Parts(Arg(argc, args, 1), &parts)) return result;
  if (!WriteSection(destination, parts, tql::IsArray(Arg(argc, args, 1)))) tql::AssignReal(result, -1);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_write_to_buffer);
TQL_SINGLE_BINDER(mbuff_write_to_buffer);

TQL_SCRIPT(tql_Script_mbuff_read_from_buffer) {
  ScriptFrame frame("tql_Script_mbuff_read_from_buffer");
  RValue_AssignUndefined(&result);
  IBuffer* source = mesh::BufferOf(Arg(argc, args, 0));
  if (!source) return result;
  MBuffSectionLayout layout;
  if (!MBuffSection_Scan(source->data, source->size, source->position, source->alignment, &layout)) {
    if (!layout.tagMatches) {
      source->position = layout.tagEnd;
      mesh::DebugLine("ERROR in script mbuff_read_from_buffer: Trying to load model that is not an mBuff");
    } else if (layout.missingAt >= 0) {
      // A field the buffer ends before: its typed read raises the buffer's
      // own error, as reading the section field by field meets it.
      source->position = layout.missingAt;
      tql::CallBuiltin(builtin_buffer_read, {Arg(argc, args, 0), RValue(layout.missingType)});
    } else if (layout.noPart) {
      // A single buffer of a section of no parts: element 0 of none.
      RValue none;
      RValue_NewArray(&none, 0);
      tql::Element(none, 0);
    } else {
      // Part bytes past the end: refused before a buffer of the announced
      // size is made (a damaged size could ask for gigabytes).
      mesh::DebugLine("ERROR in script mbuff_read_from_buffer: damaged mBuff section (%s)", layout.fault);
    }
    return result;
  }
  const auto n = static_cast<int32_t>(layout.parts.size());
  RValue list;
  RValueArray* items = RValue_NewArray(&list, n);
  for (int32_t i = 0; i < n; ++i) {
    items->items[i].real = NewPart(source->data + layout.parts[i].offset, layout.parts[i].size);
  }
  source->position = layout.end;
  if (layout.isArray) {
    tql::AssignValue(result, list);
  } else {
    tql::AssignReal(result, items->items[0].real);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_read_from_buffer);
TQL_SINGLE_BINDER(mbuff_read_from_buffer);

TQL_SCRIPT(tql_Script_mbuff_save) {
  ScriptFrame frame("tql_Script_mbuff_save");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  struct Scratch {
    int32_t index = Buffer_Create(1, buffer_grow, 1);
    ~Scratch() { Buffer_Delete(index); }  // also when the save raises its error
  } scratch;
  if (WriteSection(Buffer_Get(scratch.index), parts, tql::IsArray(Arg(argc, args, 0)))) {
    tql::CallBuiltin(builtin_buffer_save, {RValue(scratch.index), Arg(argc, args, 1)});
  } else {
    tql::AssignReal(result, -1);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_save);
TQL_SINGLE_BINDER(mbuff_save);
