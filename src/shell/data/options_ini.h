#pragma once
// The settings file beside the game ("options.ini"): which of its keys the
// runner applies and how. The file is read as it lies beside the game (no
// save-area lookup) and never written.
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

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

// Reads the file and applies it; false when it could not be read.
bool OptionsIni_ApplyFile(const char* path);

// Applies the file's keys: [Windows] VertexBufferMethod, AlternateSyncMethod
// and SleepMargin (each ignored when its command-line option was given;
// negative margins read as 0), the [DEFAULT] orientation keys, Debug (the
// debug overlay's windows and the physics assertions) and Trace (the
// interpreter's script trace), and every section's pre-graphics library.
void OptionsIni_Apply(const IniFile& ini);
