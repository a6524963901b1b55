// The saved form of the global variables (part of a saved game): G, the
// values of ids 0 to G - 1, the global-flag table's length and its bytes,
// each count and flag a type-6 (32-bit signed) buffer value.
#include <utility>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"

extern uint8_t* g_GlobalFlags;
extern int32_t g_GlobalFlagsLength;

namespace {

constexpr int64_t kTypeSixSize = 4;

void WriteInt(IBuffer* buffer, int32_t value) {
  RValue v(value);
  buffer->WriteValue(BUFFER_S32, &v);
}

// False when fewer than four bytes are left.
bool ReadInt(IBuffer* buffer, int32_t* out) {
  if (buffer->BytesLeft() < kTypeSixSize) return false;
  RValue v;
  buffer->ReadValue(BUFFER_S32, &v);
  *out = Arg_GetInt32(&v, 0);
  return true;
}

bool Refuse() {
  Error_Report("Save game format has changed");
  return false;
}

}  // namespace

void Variable_Global_Save(IBuffer* buffer) {
  KKObjectBase* global = Object_GlobalObject();
  int32_t count = global ? Variable_GlobalCount() : 0;
  WriteInt(buffer, count);
  for (int32_t id = 0; id < count; ++id) RValue_WriteToBuffer(Variable_GetOwnSlot(global, id), buffer);
  WriteInt(buffer, g_GlobalFlagsLength);
  for (int32_t i = 0; i < g_GlobalFlagsLength; ++i) WriteInt(buffer, g_GlobalFlags[i]);
}

// Invariant: nothing of the running game changes until the whole record has
// been read and checked, so a damaged or foreign save leaves the globals as
// they were.
bool Variable_Global_Load(IBuffer* buffer) {
  KKObjectBase* global = Object_GlobalObject();
  int32_t count = 0;
  if (!global || !ReadInt(buffer, &count) || count != Variable_GlobalCount()) return Refuse();
  std::vector<RValue> values(static_cast<size_t>(count));
  // A damaged value reports as it is read; with errors suppressed that
  // report returns, and the flag it leaves refuses the record.
  Error_State().occurred = false;
  for (RValue& value : values) {
    if (buffer->BytesLeft() <= 0) return Refuse();
    RValue_ReadFromBuffer(&value, buffer);
    if (Error_State().occurred) return Refuse();
  }
  int32_t length = 0;
  if (!ReadInt(buffer, &length) || length < 0 || length > buffer->BytesLeft() / kTypeSixSize) return Refuse();
  std::vector<uint8_t> flags(static_cast<size_t>(length));
  for (uint8_t& flag : flags) {
    RValue v;
    buffer->ReadValue(BUFFER_S32, &v);
    flag = Arg_GetBool(&v, 0) ? 1 : 0;
  }
  for (int32_t id = 0; id < count; ++id) *Variable_GetOwnSlot(global, id) = std::move(values[id]);
  KK_FREE(g_GlobalFlags);
  g_GlobalFlags = length ? static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(length))) : nullptr;
  for (int32_t i = 0; i < length; ++i) g_GlobalFlags[i] = flags[static_cast<size_t>(i)];
  g_GlobalFlagsLength = length;
  return true;
}
