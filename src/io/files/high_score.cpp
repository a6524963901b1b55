// The high-score table and its file. File layout (little-endian): "HISC",
// int32 total length, then ten entries of int32 name length L, the name's L
// bytes padded with 0xF0 to a multiple of 4, and int32 value.
#include "io/files/high_score.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"

namespace {

constexpr char kFileName[] = "hiscore.dat";
constexpr char kDefaultName[] = "<nobody>";
constexpr int32_t kLongestName = 256;

struct HighScoreEntry {
  char* name = nullptr;
  int32_t value = 0;
};

HighScoreEntry HighScoreTable[kHighScorePlaces];
bool g_changed = false;

void SetName(HighScoreEntry& e, char* name) {
  KK_FREE(e.name);
  e.name = name;
}

int32_t Padded(int32_t length) {
  return (length + 3) & ~3;
}

void PutInt(uint8_t* at, int32_t v) {
  std::memcpy(at, &v, 4);
}

}  // namespace

void HighScore_Clear() {
  for (HighScoreEntry& e : HighScoreTable) {
    SetName(e, String_Dup(kDefaultName));
    e.value = 0;
  }
}

void HighScore_Add(const char* name, int32_t value) {
  int32_t place = 0;
  while (place < kHighScorePlaces && HighScoreTable[place].value >= value) ++place;
  if (place == kHighScorePlaces) return;
  KK_FREE(HighScoreTable[kHighScorePlaces - 1].name);
  for (int32_t i = kHighScorePlaces - 1; i > place; --i) HighScoreTable[i] = HighScoreTable[i - 1];
  HighScoreTable[place].name = String_Dup(name ? name : "");
  HighScoreTable[place].value = value;
  g_changed = true;
}

const char* HighScore_GetName(int32_t place) {
  return place >= 1 && place <= kHighScorePlaces ? HighScoreTable[place - 1].name : nullptr;
}

int32_t HighScore_GetValue(int32_t place) {
  return place >= 1 && place <= kHighScorePlaces ? HighScoreTable[place - 1].value : 0;
}

bool HighScore_Changed() {
  return g_changed;
}

uint8_t* HighScore_Encode(int32_t* length) {
  int32_t total = 8;
  for (const HighScoreEntry& e : HighScoreTable)
    total += 8 + (e.name ? Padded(static_cast<int32_t>(std::strlen(e.name))) : 0);
  auto* out = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(total)));
  std::memcpy(out, "HISC", 4);
  PutInt(out + 4, total);
  uint8_t* at = out + 8;
  for (const HighScoreEntry& e : HighScoreTable) {
    int32_t l = e.name ? static_cast<int32_t>(std::strlen(e.name)) : 0;
    PutInt(at, l);
    at += 4;
    if (l) {
      std::memcpy(at, e.name, static_cast<size_t>(l));
      std::memset(at + l, 0xF0, static_cast<size_t>(Padded(l) - l));
      at += Padded(l);
    }
    PutInt(at, e.value);
    at += 4;
  }
  *length = total;
  return out;
}

// A length outside 0..256, or an entry running past the file's end, stops
// the reading; that place and the places after it keep what they held.
void HighScore_Decode(const uint8_t* data, int32_t size) {
  g_changed = false;
  if (!data || size < 8 || std::memcmp(data, "HISC", 4) != 0) return;
  int32_t stored;
  std::memcpy(&stored, data + 4, 4);
  if (stored > size) return;
  int64_t at = 8;
  for (HighScoreEntry& e : HighScoreTable) {
    int32_t l, value;
    if (at + 4 > size) return;
    std::memcpy(&l, data + at, 4);
    if (l < 0 || l > kLongestName || at + 4 + Padded(l) + 4 > size) return;
    at += 4;
    char* name = nullptr;
    if (l) {
      name = static_cast<char*>(KK_MALLOC(static_cast<size_t>(l) + 1));
      std::memcpy(name, data + at, static_cast<size_t>(l));
      name[l] = 0;
    }
    at += Padded(l);
    std::memcpy(&value, data + at, 4);
    at += 4;
    SetName(e, name);
    e.value = value;
  }
}

// A game without a name has no save area: nothing is read or written then,
// and nothing is reported.
static bool HasSaveArea() {
  return !LoadSave_Roots().saveArea.empty();
}

void HighScore_Load() {
  if (!HasSaveArea()) return (void)(g_changed = false);
  int32_t size = 0;
  uint8_t* data = LoadSave_ReadSaveFile(kFileName, &size);
  HighScore_Decode(data, size);
  KK_FREE(data);
}

// A file that cannot be written loses the table without a word, as the
// table is a convenience and shutdown must go on.
void HighScore_Save() {
  if (!g_changed || !HasSaveArea()) return (void)(g_changed = false);
  int32_t length = 0;
  uint8_t* bytes = HighScore_Encode(&length);
  LoadSave_WriteFile(kFileName, bytes, length);
  KK_FREE(bytes);
  g_changed = false;
}
