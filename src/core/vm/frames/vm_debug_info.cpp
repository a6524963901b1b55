// Position tables, line maps and the source-line lookups.
#include "core/vm/frames/vm_debug_info.h"

#include <cstdlib>
#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/objects/var_hash_map.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"

namespace {

constexpr int32_t kLineTextSize = 256;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Bytes of the code point that starts at p (never past the terminator).
int32_t CodePointLength(const char* p) {
  int32_t n = 1;
  while (p[n] != '\0' && IsContinuation(static_cast<unsigned char>(p[n]))) ++n;
  return n;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads "#line FILE NUMBER" at p (just after a newline): the file name in a
// new allocation and the number (0 when it has none). False when p holds no
// directive.
bool ReadDirective(const char* p, char** file, int32_t* number) {
  if (std::strncmp(p, "#line ", 6) != 0) return false;
  p += 6;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  while (*p != '\0' && !IsBlank(*p)) ++p;
  const size_t length = static_cast<size_t>(p - start);
  *file = static_cast<char*>(KK_MALLOC(length + 1));
  std::memcpy(*file, start, length);
  (*file)[length] = '\0';
  while (*p == ' ' || *p == '\t') ++p;
  *number = static_cast<int32_t>(std::strtol(p, nullptr, 10));
  return true;
}

using LineMapCache = RobinHoodMap<const void*, void*, FunctionPointerKeyTraits>;

// Built on first use and kept for the rest of the run, as are the maps.
LineMapCache& Cache() {
  static auto* cache = new LineMapCache(128);
  return *cache;
}

CodeLineMap* LineMapOf(const char* text) {
  if (void** found = Cache().FindValue(text)) return static_cast<CodeLineMap*>(*found);
  auto* map = new CodeLineMap();
  Code_BuildLineMap(map, text);
  Cache().Insert(text, map);
  return map;
}

}  // namespace

const CodeDebugEntry* Code_FindDebugEntry(const VMBuffer* table, int32_t offset) {
  if (!table || !table->code) return nullptr;
  const auto* records = reinterpret_cast<const CodeDebugEntry*>(table->code);
  const int32_t n = table->size / 8;
  const CodeDebugEntry* found = nullptr;
  for (int32_t i = 0; i < n && records[i].offset <= offset; ++i) found = &records[i];
  return found;
}

// Every newline starts an entry; a directive right after it renumbers the
// line it opens and names the file for the lines that follow.
void Code_BuildLineMap(CodeLineMap* map, const char* text) {
  if (!text) text = "";
  map->length = static_cast<int64_t>(std::strlen(text));
  map->count = 1;
  for (const char* p = text; *p; ++p) map->count += *p == '\n' ? 1 : 0;
  map->entries = static_cast<CodeLineMapEntry*>(
      KK_MALLOC(sizeof(CodeLineMapEntry) * static_cast<size_t>(map->count + 1)));
  int32_t next = 0, line = 1, position = 0;
  const char* file = nullptr;
  map->entries[next++] = {0, 1, nullptr};
  for (const char* p = text; *p; p += CodePointLength(p), ++position) {
    if (*p != '\n') continue;
    char* named = nullptr;
    int32_t number = 0;
    if (ReadDirective(p + 1, &named, &number)) {
      line = number - 1;
      file = named;
    }
    map->entries[next++] = {position, line + 1, file};
    ++line;
  }
  map->entries[next] = {position, line, nullptr};
}

int32_t Code_GetSourceLine(const CodeDebugEntry* entry, const char* text, char** fileOut) {
  if (!entry || !text) return -1;
  const CodeLineMap* map = LineMapOf(text);
  int32_t low = 0, high = map->count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const CodeLineMapEntry& e = map->entries[mid];
    if (entry->position < e.start) {
      high = mid - 1;
    } else if (mid + 1 < map->count && entry->position >= map->entries[mid + 1].start) {
      low = mid + 1;
    } else {
      if (fileOut && e.file) *fileOut = String_Dup(e.file);
      return e.line;
    }
  }
  return -1;
}

const char* Code_GetSourceLineText(const CodeDebugEntry* entry, const char* text) {
  static char buffer[kLineTextSize];
  if (!entry) return "<unknown source line>";
  if (!text) text = "";
  int32_t n = 0;
  for (const char* p = text; *p; p += CodePointLength(p)) ++n;
  const int32_t target = entry->position < n - 1 ? entry->position : n - 1;
  const char* lineStart = text;
  const char* p = text;
  for (int32_t i = 0; i < target && *p; ++i) {
    if (*p == '\n') lineStart = p + 1;
    p += CodePointLength(p);
  }
  int32_t length = 0;
  while (lineStart[length] != '\0' && lineStart[length] != '\n' && length < kLineTextSize - 1) ++length;
  std::memcpy(buffer, lineStart, static_cast<size_t>(length));
  buffer[length] = '\0';
  return buffer;
}
