// ds_map_secure_save, ds_map_secure_load and their buffer forms.
#include "ds/formats/secure_map.h"

#include <json-c/json.h>

#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_map.h"
#include "ds/formats/json.h"
#include "ds/formats/machine_tag.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/buffers/load_save_file.h"
#include "io/digests/base64.h"
#include "io/files/save_area.h"

namespace {

// Frees a memory-manager block at the end of a scope.
struct Block {
  explicit Block(void* p) : p(p) {}
  ~Block() { KK_FREE(p); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void* p;
};

char* SecureText(const RValue* args, int32_t* length) {
  int32_t map = DsArg_Index(args, 0, DS_KIND_MAP, DsTable_Maps());
  return map >= 0 ? DsSecure_BuildText(map, length) : nullptr;
}

void F_Save(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t length = 0;
  char* text = SecureText(args, &length);
  const char* name = Arg_GetString(args, 1);
  if (text && name) LoadSave_WriteFile(name, text, length);
  KK_FREE(text);
  RValue_AssignReal(&result, 0);
}

void F_SaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t length = 0;
  char* text = SecureText(args, &length);
  int32_t buffer = Arg_GetInt32(args, 1);
  if (!text) return;
  RValue value(text);
  KK_FREE(text);
  RValue_AssignReal(&result, Buffer_WriteValue(buffer, BUFFER_TEXT, &value));
}

// The result stays -1 until a map is made; a text that is no JSON object
// after a matching tag gives a map handle of index -1.
void Load(RValue* result, const uint8_t* data, int64_t size) {
  int32_t index = -1;
  if (DsSecure_ReadMap(data, size, &index)) Ds_MakeHandle(result, DS_KIND_MAP, index);
}

void F_Load(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  const char* name = Arg_GetString(args, 0);
  char path[1024];
  if (!name || LoadSave_GetSavePath(path, sizeof path, name) != 0) return;
  LoadSaveFile* file = LoadSave_fopen(path, "rb");
  if (!file) return;
  LoadSave_fseek(file, 0, 2);
  int32_t length = LoadSave_ftell(file);
  LoadSave_fseek(file, 0, 0);
  if (length >= kSecureTagLength) {
    Block data(KK_CALLOC(static_cast<size_t>(length) + 1));
    int32_t got = LoadSave_fread(data.p, 1, length, file);
    Load(&result, static_cast<const uint8_t*>(data.p), got);
  }
  LoadSave_fclose(file);
}

// The tag is read at the buffer's position, then up to size - 79 bytes
// after it (clipped at the end), whatever the saved length was.
void F_LoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
  if (!buffer || buffer->size < kSecureTagLength) return;
  int32_t size = buffer->size;
  Block data(KK_CALLOC(static_cast<size_t>(size) + 2));
  auto* bytes = static_cast<uint8_t*>(data.p);
  int32_t got = buffer->Read(bytes, 1, kSecureTagLength);
  if (got == kSecureTagLength) got += buffer->Read(bytes + kSecureTagLength, 1, size - kSecureTagLength + 1);
  Load(&result, bytes, got);
}

const DsBuiltinRow kRows[] = {
    {"ds_map_secure_save", F_Save, 2},
    {"ds_map_secure_load", F_Load, 1},
    {"ds_map_secure_save_buffer", F_SaveBuffer, 2},
    {"ds_map_secure_load_buffer", F_LoadBuffer, 1},
};

}  // namespace

void DsMap_ToJSONText(int32_t index, char** text) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = DsTable_Maps().At(index);
  if (!map) return;
  KK_FREE(*text);
  json_object* json = map->ToJSONObject();
  *text = String_Dup(json_object_to_json_string(json));
  json_object_put(json);
}

char* DsSecure_BuildText(int32_t map, int32_t* length) {
  char* tag = DsSecure_BuildMachineTag();
  if (!tag) return nullptr;
  Block tagBlock(tag);
  char* json = nullptr;
  DsMap_ToJSONText(map, &json);
  Block jsonBlock(json);
  const char* source = json ? json : "{ }";
  // The JSON text and its NUL.
  int64_t n = static_cast<int64_t>(std::strlen(source)) + 1;
  int64_t encoded = 4 * ((n + 2) / 3);
  if (kSecureTagLength + encoded >= INT32_MAX) return nullptr;
  auto* text = static_cast<char*>(KK_MALLOC(static_cast<size_t>(kSecureTagLength + encoded + 1)));
  if (!text) return nullptr;
  std::memcpy(text, tag, kSecureTagLength);
  Base64_Encode(reinterpret_cast<const uint8_t*>(source), static_cast<int32_t>(n), text + kSecureTagLength,
                static_cast<int32_t>(encoded + 1));
  *length = static_cast<int32_t>(kSecureTagLength + encoded);
  return text;
}

bool DsSecure_ReadMap(const uint8_t* data, int64_t size, int32_t* mapIndex) {
  *mapIndex = -1;
  if (!data || size < kSecureTagLength || size >= INT32_MAX) return false;
  char tag[kSecureTagLength + 1] = {};
  std::memcpy(tag, data, kSecureTagLength);
  if (!DsSecure_CheckMachineTag(tag)) return false;
  // The base64 text with a NUL after it, and room for what it decodes to.
  int64_t rest = size - kSecureTagLength;
  Block text(KK_CALLOC(static_cast<size_t>(rest) + 1));
  std::memcpy(text.p, data + kSecureTagLength, static_cast<size_t>(rest));
  int64_t capacity = rest * 3 / 4 + 4;
  Block decoded(KK_CALLOC(static_cast<size_t>(capacity)));
  Base64_Decode(static_cast<const char*>(text.p), static_cast<int32_t>(capacity),
                static_cast<uint8_t*>(decoded.p), true);
  *mapIndex = DsMap_FromJSONText(static_cast<const char*>(decoded.p), -1);
  return true;
}

void DsSecure_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
}
