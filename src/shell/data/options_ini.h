#pragma once
// The settings file beside the game ("options.ini"): which of its keys the
// runner applies and how. The file itself is read by the ini reader, which
// the runner sees only through a lookup of (section, key, default).
#include <cstdint>
#include <string>
#include <vector>

struct OptionsIniLookup {
  // The sections of the file, in order.
  std::vector<std::string> (*sections)(void* context) = nullptr;
  // The key's text in the section, or def when either is absent.
  std::string (*read)(void* context, const char* section, const char* key, const char* def) = nullptr;
  void* context = nullptr;

  std::string Read(const char* section, const char* key, const char* def) const {
    return read(context, section, key, def);
  }
};

// A library to load before graphics start-up and the text handed to its
// start-up function: the section's "PreGraphicsInitFile" and
// "PreGraphicsInitArg" (empty when absent).
struct PreGraphicsInit {
  std::string section;
  std::string file;
  std::string arg;
};

struct OptionsIniSettings {
  std::vector<PreGraphicsInit> preGraphicsInit;
  int32_t vertexBufferMethod = 0;
  int32_t alternateSyncMethod = 0;
  // OrientLandscape, OrientLandscapeFlipped, OrientPortrait, OrientPortraitFlipped.
  int32_t orient[4] = {0, 0, 0, 0};
};

OptionsIniSettings& OptionsIni_Settings();

// The ini reader, installed at start-up by the module that reads ini files:
// open parses the file into a lookup (false when it cannot), close frees it.
struct OptionsIniReader {
  bool (*open)(const char* path, OptionsIniLookup* out) = nullptr;
  void (*close)(OptionsIniLookup* lookup) = nullptr;
};
OptionsIniReader& OptionsIni_Reader();
// The reader over the runner's own ini file class, installed by default.
OptionsIniReader OptionsIni_FileReader();

// Reads the file through the installed reader and applies it; false when no
// reader is installed or the file could not be read.
bool OptionsIni_ApplyFile(const char* path);

// Applies the file's keys: [Windows] VertexBufferMethod, AlternateSyncMethod
// and SleepMargin (each ignored when its command-line option was given;
// negative margins read as 0), the [DEFAULT] orientation keys, Debug (the
// debug overlay's windows and the physics assertions) and Trace (the
// interpreter's script trace), and every section's pre-graphics library.
void OptionsIni_Apply(const OptionsIniLookup& ini);
