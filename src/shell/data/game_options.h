#pragma once
// The game options: the option flags, settings and constants of the options
// chunk (OPTN) over the runner's defaults, and what the runner does with
// them once read.
#include <cstdint>
#include <span>
#include <string>

// Option flag bits that the runner reads.
enum OptionBit : int {
  OPTION_FULLSCREEN = 0,
  OPTION_SHOW_CURSOR = 4,
  OPTION_ALT_ENTER_FULLSCREEN = 9,
  OPTION_FREEZE_WHEN_INACTIVE = 15,
  OPTION_ERRORS_END_GAME = 21,
  OPTION_BIT_23 = 23,
  OPTION_WHOLE_PIXEL_BOUNDS = 27,
  OPTION_UNCONFINED_FILES = 28,
  OPTION_COPY_ON_WRITE_ARRAYS = 29,
};

struct GameOptions {
  uint64_t flags = 0;
  int32_t intSetting = 100;
  uint32_t windowColour = 0xFFFFFF;  // RGB
  int32_t value36 = 0;
  int32_t value40 = 0;
  uint32_t image = 0;  // offset of an image; 0 none
  bool value56 = true;
  // Constants the runner understands; the others are ignored.
  bool hasSleepMargin = false;
  int32_t sleepMargin = 0;
  bool hasDrawColour = false;
  uint32_t drawColour = 0;
  int32_t versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;

  bool Flag(int bit) const { return (flags >> bit) & 1; }
};

GameOptions& Game_Options();

// The defaults of the start of the second pass: flags 4, 9, 10 to 14, 16,
// 18 and 29 on, the others off; no constants. Also turns the error
// reporter's error display back on, unless "-noerrors" asked otherwise.
void Options_SetDefaults();

// Reads the chunk at chunkOffset over *options. The newer layout (negative
// first word) of a layout version other than 2 is ignored; the older one
// keeps bits 27 to 29 as they were. False, with the reason in *error, when
// the chunk is shorter than its layout or a constant's text lies outside
// the image. Under inAWindow bit 0 reads as off; bit 23 of the older layout
// needs a header format version of 5 or more.
bool OPTN_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, uint8_t headerVersion,
               bool inAWindow, GameOptions* options, std::string* error);

// Hands the options to what reads them now: the collision boxes (bit 27),
// copy-on-write arrays (bit 29), the error reporter (bit 21) and the sleep
// margin ("@@SleepMargin"). The window colour and the draw colour are for
// the window and drawing code, which read Game_Options().
void Options_Apply(const GameOptions& options);
