#include "net/http_builtins.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_map.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "net/http_client.h"

namespace {

constexpr int32_t kHttpEvent = 62;
constexpr int32_t kPathSize = 1024;

bool IsWebUrl(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The URL argument when it may start a request, else null.
const char* StartUrl(int argc, RValue* args) {
  Http_ErrorPrinting() = true;
  if (argc < 1 || args[0].Kind() != VALUE_STRING) return nullptr;
  const char* url = Arg_GetString(args, 0);
  return IsWebUrl(url) ? url : nullptr;
}

HttpRequest* AsHttp(HTTP_REQ_CONTEXT* request) {
  return static_cast<HttpRequest*>(request);
}

// The keys every result shares, in their order, up to "response_headers".
int32_t ResultMap(HttpRequest* r) {
  const int32_t map = DsMap_Create();
  DsMap_AddReal(map, "id", r->id);
  DsMap_AddString(map, "url", r->urlText.c_str());
  return map;
}

void AddStatusAndHeaders(int32_t map, HttpRequest* r) {
  DsMap_AddReal(map, "http_status", r->httpStatus);
  DsMap_AddReal(map, "response_headers", r->headersMap);
}

std::string TextOf(const RValue* v) {
  char* text = RValue_ToText(v);
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

// ---- builtins ---------------------------------------------------------------------

void F_HttpGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (const char* url = StartUrl(argc, args))
    result.real = Http_Get(url, HttpComplete_Text, nullptr, nullptr);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  const char* url = StartUrl(argc, args);
  if (!url || argc < 2) return;
  char path[kPathSize];
  LoadSave_GetSavePath(path, kPathSize, Arg_GetString(args, 1));
  File_CreateParentDirectories(path);
  // The file is written whole at the end: no more than the disk can take.
  result.real =
      Http_Get(url, HttpComplete_File, nullptr, String_Dup(path), path[0] ? LoadSave_FreeSpace(path) : -1);
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  const char* url = StartUrl(argc, args);
  if (!url || argc < 2) return;
  result.real = Http_PostString(url, Arg_GetString(args, 1), HttpComplete_Text, nullptr, nullptr);
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4) return;
  const bool textBody = args[3].Kind() == VALUE_STRING && Arg_GetString(args, 3)[0] != '\0';
  const int32_t bufferIndex = textBody || args[3].Kind() == VALUE_STRING ? -1 : Arg_GetInt32(args, 3);
  IBuffer* buffer = textBody ? nullptr : Buffer_Get(bufferIndex);
  int32_t contentLength = buffer && buffer->usedSize != 0 ? buffer->usedSize : -1;
  bool cookie = false;
  const std::string headers = Http_BuildHeaderText(Arg_GetInt32(args, 2), &contentLength, &cookie);
  const char* url = StartUrl(argc, args);
  if (!url) return;
  const char* method = Arg_GetString(args, 1);
  if (textBody) {
    result.real = Http_Request(url, method, headers.c_str(), Arg_GetString(args, 3), HttpComplete_Text,
                               nullptr, nullptr, -1, cookie);
  } else if (buffer && buffer->usedSize > 0) {
    const int32_t length = contentLength < buffer->usedSize ? contentLength : buffer->usedSize;
    result.real = Http_Request(url, method, headers.c_str(), buffer->data, HttpComplete_Text, nullptr,
                               nullptr, length < 0 ? 0 : length, cookie);
  } else if (buffer) {
    ++buffer->asyncRefCount;  // the response goes into it
    result.real = Http_Request(url, method, headers.c_str(), nullptr, HttpComplete_Buffer, nullptr,
                               reinterpret_cast<void*>(static_cast<intptr_t>(bufferIndex)), -1, cookie);
  } else {
    result.real = Http_Request(url, method, headers.c_str(), nullptr, HttpComplete_Text, nullptr, nullptr,
                               contentLength, cookie);
  }
}

void F_HttpGetRequestCrossOrigin(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetString(&result, "");
}

void F_HttpSetRequestCrossOrigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

}  // namespace

std::string Http_BuildHeaderText(int32_t mapIndex, int32_t* contentLength, bool* cookie) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = DsMap_Get(mapIndex);
  if (!map) return "";
  auto isKey = [](const DsMapEntry* e, const char* name) {
    return e->key.Kind() == VALUE_STRING && strcasecmp(e->key.Text(), name) == 0;
  };
  map->ForEach([&](const DsMapEntry* e) {
    if (isKey(e, "Content-Length")) {
      const long long read = std::strtoll(TextOf(&e->value).c_str(), nullptr, 10);
      const int32_t value = static_cast<int32_t>(read < INT32_MIN   ? INT32_MIN
                                                 : read > INT32_MAX ? INT32_MAX
                                                                    : read);
      if (*contentLength < 0 || value < *contentLength) *contentLength = value;
    } else if (isKey(e, "Cookie")) {
      *cookie = true;
    }
    return true;
  });
  std::string text;
  map->ForEach([&](const DsMapEntry* e) {
    const std::string value = isKey(e, "Content-Length") ? std::to_string(*contentLength) : TextOf(&e->value);
    text += TextOf(&e->key) + ": " + value + "\r\n";
    return true;
  });
  return text;
}

int32_t HttpComplete_Text(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) {
  HttpRequest* r = AsHttp(request);
  const std::string text(r->data.begin(), r->data.end());
  const int32_t map = ResultMap(r);
  DsMap_AddString(map, "result", text.c_str());
  AddStatusAndHeaders(map, r);
  DsMap_AddReal(map, "status", r->failed || r->data.empty() ? -1 : 0);
  String_Free(static_cast<char*>(userData));
  r->userData = nullptr;
  *asyncLoad = map;
  return kHttpEvent;
}

int32_t HttpComplete_File(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) {
  HttpRequest* r = AsHttp(request);
  auto* path = static_cast<char*>(userData);
  // Only a whole response replaces the file: a cut-short one would leave a
  // truncated copy where a good file may have been.
  const bool written = path && !r->failed && r->data.size() <= INT32_MAX &&
                       LoadSave_WriteFile(path, r->data.data(), static_cast<int32_t>(r->data.size()));
  const int32_t map = ResultMap(r);
  DsMap_AddString(map, "result", path ? path : "");
  AddStatusAndHeaders(map, r);
  DsMap_AddReal(map, "status", written ? 0 : -1);
  String_Free(path);
  r->userData = nullptr;
  *asyncLoad = map;
  return kHttpEvent;
}

int32_t HttpComplete_Buffer(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) {
  HttpRequest* r = AsHttp(request);
  const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
  // A buffer holds at most 2 GiB; a failed transfer leaves it as it was.
  const bool whole = !r->failed && r->data.size() <= INT32_MAX;
  const int32_t received = whole ? static_cast<int32_t>(r->data.size()) : 0;
  int32_t position = 0;
  if (IBuffer* b = Buffer_Get(index)) {
    if (received > 0) {
      const int32_t after = Buffer_CopyMemory(b, r->data.data(), received, 0, received, b->position,
                                              b->type == buffer_grow, false, false);
      if (after >= 0) b->position = after;
    }
    position = b->position;
    if (--b->asyncRefCount < 0) DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
  }
  const int32_t map = ResultMap(r);
  DsMap_AddReal(map, "result", position);
  AddStatusAndHeaders(map, r);
  const double came = static_cast<double>(r->data.size());
  DsMap_AddReal(map, "contentLength", came);
  DsMap_AddReal(map, "sizeDownloaded", came);
  DsMap_AddReal(map, "status", received == 0 ? -1 : 0);
  *asyncLoad = map;
  return kHttpEvent;
}

void Http_RegisterBuiltins() {
  Code_Function_Add("http_post_string", F_HttpPostString, 2);
  Code_Function_Add("http_get", F_HttpGet, 1);
  Code_Function_Add("http_get_file", F_HttpGetFile, 2);
  Code_Function_Add("http_request", F_HttpRequest, 4);
  Code_Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossOrigin, 0);
  Code_Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossOrigin, 1);
}
