// The gamepad mapping database: parser, list, lookup, text form and the
// evaluation of one target from raw values.
#include "input/gamepad_mapping.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "io/buffers/load_save.h"

namespace {

GamepadMapping* g_head = nullptr;

const char* const kTargets[GAMEPAD_MAPPING_TARGETS] = {"a",
                                                       "b",
                                                       "x",
                                                       "y",
                                                       "leftshoulder",
                                                       "rightshoulder",
                                                       "lefttrigger",
                                                       "righttrigger",
                                                       "guide",
                                                       "start",
                                                       "leftstick",
                                                       "rightstick",
                                                       "dpup",
                                                       "dpdown",
                                                       "dpleft",
                                                       "dpright",
                                                       "leftx",
                                                       "+leftx",
                                                       "-leftx",
                                                       "lefty",
                                                       "+lefty",
                                                       "-lefty",
                                                       "rightx",
                                                       "+rightx",
                                                       "-rightx",
                                                       "righty",
                                                       "+righty",
                                                       "-righty",
                                                       "back"};

int32_t TargetNumber(const char* name) {
  for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t)
    if (strcasecmp(kTargets[t], name) == 0) return t;
  return -1;
}

int32_t PlatformCode(const char* word) {
  if (strcasecmp(word, "mac os x") == 0) return GAMEPAD_PLATFORM_MAC;
  if (strcasecmp(word, "linux") == 0) return GAMEPAD_PLATFORM_LINUX;
  if (strcasecmp(word, "android") == 0) return GAMEPAD_PLATFORM_ANDROID;
  return GAMEPAD_PLATFORM_WINDOWS;
}

// A decimal number (optional sign, then digits) at *p; advances past it.
// Many digits saturate instead of overflowing; no digits read 0.
int32_t ReadNumber(const char*& p) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (n <= INT32_MAX) n = n * 10 + (*p - '0');
  if (n > INT32_MAX) n = INT32_MAX;
  return static_cast<int32_t>(negative ? -n : n);
}

// The value of one target field; every look past the letter stops at the
// end of the value.
void ParseValue(GamepadMappingEntry& e, const char* value) {
  const char* p = value;
  int32_t modifiers = 0;
  if (*p == '+') modifiers = kSourcePositive;
  if (*p == '-') modifiers = kSourceNegative;
  if (modifiers) ++p;
  char letter = *p;
  if (letter != 'a' && letter != 'b' && letter != 'h') {
    OutputConsole->Output("Unable to parse gamepad mapping value - %s", value);
    return;
  }
  ++p;
  e.modifiers = modifiers;
  e.index = ReadNumber(p);
  if (letter == 'a') {
    e.type = kSourceAxis;
    if (*p == '~') e.modifiers |= kSourceInverted;
  } else if (letter == 'b') {
    e.type = kSourceButton;
  } else {
    e.type = kSourceHat;
    e.hatMask = 0;
    if (*p == '.') {
      ++p;
      e.hatMask = ReadNumber(p);
    }
  }
}

void ParseField(GamepadMapping* m, char* key, const char* value) {
  if (strcasecmp(key, "platform") == 0) {
    m->platform = PlatformCode(value);
    return;
  }
  if (!*value) return;
  int32_t target = TargetNumber(key);
  if (target < 0) return;
  GamepadMappingEntry entry;
  ParseValue(entry, value);
  m->entries[target] = entry;
}

const char* PlatformWord(int32_t code) {
  switch (code) {
    case GAMEPAD_PLATFORM_MAC:
      return "Mac OS X";
    case GAMEPAD_PLATFORM_ANDROID:
      return "android";
    case GAMEPAD_PLATFORM_LINUX:
      return "linux";
    default:
      return "Windows";
  }
}

void MarkSources(const GamepadMapping* m, int32_t type, uint8_t* marks, int32_t n) {
  if (n > 0) std::memset(marks, 0, static_cast<size_t>(n));
  if (!m) return;
  for (const GamepadMappingEntry& e : m->entries)
    if (e.type == type && e.index >= 0 && e.index < n) marks[e.index] = 1;
}

}  // namespace

GamepadMapping::GamepadMapping(const char* guid, const char* name) : guidText(guid), nameText(name) {}

std::string GamepadMapping::ToString() const {
  std::string text = guidText + "," + nameText + ",platform:" + PlatformWord(platform) + ",";
  char source[64];
  for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t) {
    const GamepadMappingEntry& e = entries[t];
    if (e.type == kSourceAxis)
      std::snprintf(source, sizeof source, "a%d", e.index);
    else if (e.type == kSourceButton)
      std::snprintf(source, sizeof source, "b%d", e.index);
    else if (e.type == kSourceHat)
      std::snprintf(source, sizeof source, "h%d.%d", e.index, e.hatMask);
    else
      continue;
    text += kTargets[t];
    text += ":";
    text += source;
    text += ",";
  }
  return text;
}

const char* GamepadMapping_TargetName(int32_t target) {
  return target >= 0 && target < GAMEPAD_MAPPING_TARGETS ? kTargets[target] : "";
}

void GamepadMapping_FormatGuid(const uint8_t guid[16], char* out) {
  for (int32_t i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", guid[i]);
}

GamepadMapping* GamepadMapping_Parse(const char* line) {
  std::string copy(line);
  size_t first = copy.find(',');
  if (first == std::string::npos) return nullptr;
  size_t second = copy.find(',', first + 1);
  if (second == std::string::npos) return nullptr;
  copy[first] = copy[second] = '\0';
  auto* m = new GamepadMapping(copy.c_str(), copy.c_str() + first + 1);
  // An empty field between two commas has no colon either, so it ends the
  // line like any other field without one.
  for (char* field = copy.data() + second + 1; *field;) {
    char* comma = std::strchr(field, ',');
    if (comma) *comma = '\0';
    char* colon = std::strchr(field, ':');
    if (!colon) break;
    *colon = '\0';
    ParseField(m, field, colon + 1);
    if (!comma) break;
    field = comma + 1;
  }
  return m;
}

void GamepadMapping_Push(GamepadMapping* mapping) {
  mapping->listOwned = true;
  mapping->next = g_head;
  g_head = mapping;
}

int32_t GamepadMapping_AddFromText(const char* text, int32_t length) {
  if (!text || length <= 0) return 0;
  std::vector<char> copy(text, text + length);
  copy.push_back('\0');
  int32_t added = 0;
  size_t pos = 0;
  const size_t end = static_cast<size_t>(length);
  while (pos < end) {
    size_t stop = pos;
    while (stop < end && copy[stop] != '\r' && copy[stop] != '\n') ++stop;
    // Every line break after the line becomes NUL, so empty lines vanish.
    size_t next = stop;
    while (next < end && (copy[next] == '\r' || copy[next] == '\n')) copy[next++] = '\0';
    const char* line = &copy[pos];
    pos = next;
    if (line[0] == '\0' || line[0] == '#') continue;
    GamepadMapping* m = GamepadMapping_Parse(line);
    if (!m) {
      OutputConsole->Output("Unable to parse mapping string - %s\n", line);
      continue;
    }
    GamepadMapping_Push(m);
    ++added;
  }
  return added;
}

int32_t GamepadMapping_AddFromFile(const char* name) {
  int32_t size = 0;
  uint8_t* data = nullptr;
  if (LoadSave_SaveFileExists(name))
    data = LoadSave_ReadSaveFile(name, &size);
  else if (LoadSave_BundleFileExists(name))
    data = LoadSave_ReadBundleFile(name, &size);
  if (!data) return 0;
  int32_t added = GamepadMapping_AddFromText(reinterpret_cast<const char*>(data), size);
  MemoryManager_Free(data);
  return added;
}

GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]) {
  char digits[33];
  GamepadMapping_FormatGuid(guid, digits);
  for (GamepadMapping* m = g_head; m; m = m->next)
    if (m->platform == GAMEPAD_RUNNER_PLATFORM && strcasecmp(m->guidText.c_str(), digits) == 0) return m;
  return nullptr;
}

GamepadMapping* GamepadMapping_Head() {
  return g_head;
}

void GamepadMapping_ClearList() {
  while (g_head) {
    GamepadMapping* next = g_head->next;
    delete g_head;
    g_head = next;
  }
}

void GamepadMapping_MarkAxisSources(const GamepadMapping* mapping, uint8_t* marks, int32_t n) {
  MarkSources(mapping, kSourceAxis, marks, n);
}

void GamepadMapping_MarkButtonSources(const GamepadMapping* mapping, uint8_t* marks, int32_t n) {
  MarkSources(mapping, kSourceButton, marks, n);
}

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount) {
  if (!mapping || target < 0 || target >= GAMEPAD_MAPPING_TARGETS) return 0.0f;
  int32_t candidates[3] = {target, -1, -1};
  int32_t count = 1;
  if (target == 16 || target == 19 || target == 22 || target == 25) {
    candidates[0] = target + 1;
    candidates[1] = target + 2;
    candidates[2] = target;
    count = 3;
  }
  for (int32_t c = 0; c < count; ++c) {
    int32_t t = candidates[c];
    float lo = 0.0f, hi = 1.0f;
    if (t == 16 || t == 19 || t == 22 || t == 25) lo = -1.0f;
    if (t == 18 || t == 21 || t == 24 || t == 27) lo = -1.0f, hi = 0.0f;
    const GamepadMappingEntry& e = mapping->entries[t];
    if (e.type == kSourceNone) continue;
    float d = 0.0f;
    bool inRange = e.index >= 0;
    if (e.type == kSourceAxis) {
      if (inRange && e.index < axisCount) {
        float r = axes[e.index];
        if (e.modifiers & kSourcePositive) {
          if (r < 0.0f) continue;
          d = r;
        } else if (e.modifiers & kSourceNegative) {
          if (r > 0.0f) continue;
          // On a negative-half target the half maps onto -1..0; on a button
          // or trigger it reads as pushed the further the axis goes down.
          d = lo < 0.0f ? r + 1.0f : -r;
        } else {
          d = (r + 1.0f) / 2.0f;
        }
      }
    } else if (e.type == kSourceButton) {
      d = inRange && e.index < buttonCount ? buttons[e.index] : 0.0f;
    } else if (e.type == kSourceHat) {
      d = inRange && e.index < hatCount && (hats[e.index] & e.hatMask) ? 1.0f : 0.0f;
    } else {
      DebugConsole->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.type);
      continue;
    }
    return lo + (hi - lo) * d;
  }
  return 0.0f;
}
