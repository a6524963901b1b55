// Applying the keys of the settings file beside the game.
#include "shell/data/options_ini.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory/memory_manager.h"
#include "core/vm/exec/vm_exec.h"
#include "io/buffers/load_save.h"
#include "io/files/ini_file.h"
#include "shell/loop/command_line.h"
#include "world/run/game_builtins.h"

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

// The key's text in the section, or def when either is absent.
std::string Read(const IniFile& ini, const char* section, const char* key, const char* def) {
  const IniKey* k = ini.Find(section, key);
  return k ? k->value : def;
}

void ReadPreGraphicsInit(const IniFile& ini, OptionsIniSettings* s) {
  s->preGraphicsInit.clear();
  std::vector<std::string> sections;
  for (const IniSection* section = ini.Sections(); section; section = section->next)
    sections.emplace_back(section->name);
  // The file's list is newest first.
  for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
    std::string file = Read(ini, section->c_str(), "PreGraphicsInitFile", "");
    if (file.empty()) continue;
    s->preGraphicsInit.push_back({*section, file, Read(ini, section->c_str(), "PreGraphicsInitArg", "")});
  }
}

void ReadWindows(const IniFile& ini, OptionsIniSettings* s) {
  const RunnerOptions& o = Runner_Options();
  if (!o.multiVb && !o.noVb) s->vertexBufferMethod = Decimal(Read(ini, "Windows", "VertexBufferMethod", "0"));
  if (!o.manualVsync) s->alternateSyncMethod = Decimal(Read(ini, "Windows", "AlternateSyncMethod", "0"));
  if (o.sleepMarginGiven) return;
  std::string margin = Read(ini, "Windows", "SleepMargin", "");
  if (!margin.empty()) Timing_SleepMargin() = std::max(0, Decimal(margin));
}

void ReadDefault(const IniFile& ini, OptionsIniSettings* s) {
  static const char* const kOrientKeys[] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                            "OrientPortraitFlipped"};
  for (int i = 0; i < 4; ++i) s->orient[i] = TrueFalse(Read(ini, "DEFAULT", kOrientKeys[i], "0"));
  RunnerOptions& o = Runner_Options();
  if (Decimal(Read(ini, "DEFAULT", "Debug", "0")) != 0) {
    o.debugOverlayOpen = kDebugOverlayWindows;  // open windows only; -debug also shows them
    o.debugPhysicsAsserts = true;
  }
  if (Decimal(Read(ini, "DEFAULT", "Trace", "0")) != 0) {
    o.trace = true;
    VM_SetTrace(true);
  }
}

}  // namespace

bool OptionsIni_ApplyFile(const char* path) {
  int32_t size = 0;
  uint8_t* bytes = LoadSave_ReadFile(path, &size);
  if (!bytes) return false;
  IniFile ini;
  ini.InitFromBytes(reinterpret_cast<const char*>(bytes), size);
  KK_FREE(bytes);
  OptionsIni_Apply(ini);
  return true;
}

OptionsIniSettings& OptionsIni_Settings() {
  static OptionsIniSettings settings;
  return settings;
}

void OptionsIni_Apply(const IniFile& ini) {
  OptionsIniSettings& s = OptionsIni_Settings();
  ReadPreGraphicsInit(ini, &s);
  ReadWindows(ini, &s);
  ReadDefault(ini, &s);
}
