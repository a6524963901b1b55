// Applying the keys of the settings file beside the game.
#include "shell/data/options_ini.h"

#include <algorithm>
#include <cstdlib>

#include "core/vm/vm_exec.h"
#include "world/run/game_builtins.h"
#include "shell/loop/command_line.h"

namespace {

constexpr uint32_t kDebugOverlayWindows = 0x40000002u;

int32_t Decimal(const std::string& text) {
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Exactly "True" or "False"; anything else counts by its number.
int32_t TrueFalse(const std::string& text) {
  if (text == "True") return 1;
  if (text == "False") return 0;
  return Decimal(text) != 0 ? 1 : 0;
}

void ReadPreGraphicsInit(const OptionsIniLookup& ini, OptionsIniSettings* s) {
  s->preGraphicsInit.clear();
  if (!ini.sections) return;
  for (const std::string& section : ini.sections(ini.context)) {
    std::string file = ini.Read(section.c_str(), "PreGraphicsInitFile", "");
    if (file.empty()) continue;
    s->preGraphicsInit.push_back({section, file, ini.Read(section.c_str(), "PreGraphicsInitArg", "")});
  }
}

void ReadWindows(const OptionsIniLookup& ini, OptionsIniSettings* s) {
  const RunnerOptions& o = Runner_Options();
  if (!o.multiVb && !o.noVb) s->vertexBufferMethod = Decimal(ini.Read("Windows", "VertexBufferMethod", "0"));
  if (!o.manualVsync) s->alternateSyncMethod = Decimal(ini.Read("Windows", "AlternateSyncMethod", "0"));
  if (o.sleepMarginGiven) return;
  std::string margin = ini.Read("Windows", "SleepMargin", "");
  if (!margin.empty()) Timing_SleepMargin() = std::max(0, Decimal(margin));
}

void ReadDefault(const OptionsIniLookup& ini, OptionsIniSettings* s) {
  static const char* const kOrientKeys[] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                            "OrientPortraitFlipped"};
  for (int i = 0; i < 4; ++i) s->orient[i] = TrueFalse(ini.Read("DEFAULT", kOrientKeys[i], "0"));
  RunnerOptions& o = Runner_Options();
  if (Decimal(ini.Read("DEFAULT", "Debug", "0")) != 0) {
    o.debugOverlayOpen = kDebugOverlayWindows;  // open windows only; -debug also shows them
    o.debugPhysicsAsserts = true;
  }
  if (Decimal(ini.Read("DEFAULT", "Trace", "0")) != 0) {
    o.trace = true;
    VM_SetTrace(true);
  }
}

}  // namespace

OptionsIniReader& OptionsIni_Reader() {
  static OptionsIniReader reader = OptionsIni_FileReader();
  return reader;
}

bool OptionsIni_ApplyFile(const char* path) {
  OptionsIniReader& reader = OptionsIni_Reader();
  OptionsIniLookup ini;
  if (!reader.open || !reader.open(path, &ini)) return false;
  OptionsIni_Apply(ini);
  if (reader.close) reader.close(&ini);
  return true;
}

OptionsIniSettings& OptionsIni_Settings() {
  static OptionsIniSettings settings;
  return settings;
}

void OptionsIni_Apply(const OptionsIniLookup& ini) {
  if (!ini.read) return;
  OptionsIniSettings& s = OptionsIni_Settings();
  ReadPreGraphicsInit(ini, &s);
  ReadWindows(ini, &s);
  ReadDefault(ini, &s);
}
