// The options chunk (OPTN) and the game options' defaults.
#include "shell/data/game_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/error_context.h"
#include "core/objects/array.h"
#include "shell/data/game_image.h"
#include "shell/data/options_layout.h"
#include "shell/loop/command_line.h"
#include "world/collision/collision_hooks.h"
#include "world/run/game_builtins.h"

namespace {

constexpr uint64_t Bit(int n) {
  return uint64_t{1} << n;
}

constexpr uint64_t kDefaultFlags = Bit(OPTION_SHOW_CURSOR) | Bit(OPTION_ALT_ENTER_FULLSCREEN) |
                                   (0x1Full << 10) | Bit(16) | Bit(18) | Bit(OPTION_COPY_ON_WRITE_ARRAYS);
// The older layout has no word for these: they keep their values.
constexpr uint64_t kKeptByOlderLayout = Bit(27) | Bit(28) | Bit(29);
constexpr int32_t kNewerLayoutVersion = 2;

struct OptionsReader {
  std::span<const uint8_t> image;
  size_t base;

  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    Image_U32(image, base + at, &v);
    return v;
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
};

bool Fail(std::string* error, const char* why) {
  *error = why;
  return false;
}

void ReadNewer(const OptionsReader& r, GameOptions* o) {
  std::memcpy(&o->flags, r.image.data() + r.base + 8, 8);
  o->intSetting = r.I32(16);
  o->windowColour = r.U32(20);
  o->value36 = r.I32(36);
  o->value40 = r.I32(40);
  o->image = r.U32(52);
  o->value56 = r.I32(56) != 0;
}

void ReadOlder(const OptionsReader& r, uint8_t headerVersion, GameOptions* o) {
  uint64_t flags = o->flags & kKeptByOlderLayout;
  for (const OptionsFlagWord& f : kOptionsOlderFlagWords) {
    if (f.bit == OPTION_BIT_23 && headerVersion < 5) continue;
    if (r.U32(f.at) != 0) flags |= Bit(f.bit);
  }
  o->flags = flags;  // bits 24 and 25 among the cleared ones
  o->intSetting = r.I32(kOptionsOlderIntSetting);
  o->windowColour = r.U32(kOptionsOlderWindowColour);
  o->value36 = r.I32(kOptionsOlderValue36);
  o->value40 = r.I32(kOptionsOlderValue40);
  o->image = r.U32(kOptionsOlderImage);
  o->value56 = r.I32(kOptionsOlderValue56) != 0;
}

struct Constant {
  const char* name;
  const char* value;
};

// The sleep margin and the draw colour first, then the version numbers.
void ApplyConstant(const Constant& c, bool firstWalk, GameOptions* o) {
  if (firstWalk) {
    if (std::strcmp(c.name, "@@SleepMargin") == 0) {
      o->hasSleepMargin = true;
      o->sleepMargin = static_cast<int32_t>(std::strtol(c.value, nullptr, 10));
    } else if (std::strcmp(c.name, "@@DrawColour") == 0) {
      o->hasDrawColour = true;
      o->drawColour = static_cast<uint32_t>(std::strtoul(c.value, nullptr, 0));
    }
    return;
  }
  struct Row {
    const char* name;
    int32_t GameOptions::*field;
  };
  static const Row kVersions[] = {
      {"@@VersionMajor", &GameOptions::versionMajor},
      {"@@VersionMinor", &GameOptions::versionMinor},
      {"@@VersionBuild", &GameOptions::versionBuild},
      {"@@VersionRevision", &GameOptions::versionRevision},
  };
  for (const Row& row : kVersions)
    if (std::strcmp(c.name, row.name) == 0)
      o->*row.field = static_cast<int32_t>(std::strtol(c.value, nullptr, 10));
}

// Every constant's texts are checked before any is applied.
bool ReadConstants(const OptionsReader& r, size_t at, size_t chunkSize, GameOptions* o, std::string* error) {
  if (chunkSize < at + 4) return Fail(error, "the chunk ends before its constant count");
  uint32_t count = r.U32(at);
  if (count > (chunkSize - at - 4) / 8) return Fail(error, "the constants run past the chunk");
  std::vector<Constant> constants(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t pair = at + 4 + 8 * size_t{i};
    constants[i] = {Image_Text(r.image, r.U32(pair)), Image_Text(r.image, r.U32(pair + 4))};
    if (!constants[i].name || !constants[i].value)
      return Fail(error, "a constant's text lies outside the file");
  }
  for (bool firstWalk : {true, false})
    for (const Constant& c : constants) ApplyConstant(c, firstWalk, o);
  return true;
}

}  // namespace

GameOptions& Game_Options() {
  static GameOptions options;
  return options;
}

void Options_SetDefaults() {
  GameOptions& o = Game_Options();
  o = GameOptions{};
  o.flags = kDefaultFlags;
  // The command line's "-noerrors" outlasts the defaults.
  Error_Context().noErrors = !Runner_Options().showErrors;
}

bool OPTN_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, uint8_t headerVersion,
               bool inAWindow, GameOptions* o, std::string* error) {
  if (!Image_Fits(image, chunkOffset, chunkSize)) return Fail(error, "the chunk runs past the file");
  OptionsReader r{image, chunkOffset};
  if (chunkSize < 4) return Fail(error, "the chunk is shorter than its layout");
  bool newer = r.I32(0) < 0;
  if (newer) {
    if (chunkSize < 8) return Fail(error, "the chunk is shorter than its layout");
    if (r.I32(4) != kNewerLayoutVersion) return true;
  }
  size_t constants = newer ? kOptionsNewerConstants : kOptionsOlderConstants;
  if (chunkSize < constants + 4) return Fail(error, "the chunk is shorter than its layout");
  GameOptions read = *o;
  if (newer)
    ReadNewer(r, &read);
  else
    ReadOlder(r, headerVersion, &read);
  if (inAWindow) read.flags &= ~Bit(OPTION_FULLSCREEN);
  if (!ReadConstants(r, constants, chunkSize, &read, error)) return false;
  *o = read;
  return true;
}

void Options_Apply(const GameOptions& o) {
  Collision_ReadOptionFlags(o.flags, false);
  ArrayCopyOnWrite = o.Flag(OPTION_COPY_ON_WRITE_ARRAYS) ? 1 : 0;
  Error_Context().abortOnAllErrors = o.Flag(OPTION_ERRORS_END_GAME);
  if (o.hasSleepMargin) Timing_SleepMargin() = o.sleepMargin;
}
