#pragma once
// The game's sounds, synthesised: each index of sounds 0-86 has a role that
// fixes how long it may last and whether it loops, and a recipe that makes
// its samples from a seed of its own, so every build writes the same bytes.
// All are mono (most play on an emitter or at a point) at one rate.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gamesounds {

inline constexpr int32_t kRate = 22050;

enum class Role {
  kSilence,   // no use: a tenth of a second of silence
  kMusic,     // a seamless loop on the director's emitter
  kLoop,      // ambience, drones and growls that loop seamlessly
  kStep,      // a footstep: a step sounds only while none of its set plays
  kClick,     // a typing click, one every 4 frames
  kMurmur,    // a voice under the subtitles
  kCue,       // a short cue under a hush line
  kOneShot,   // doors, items, hits and shots
  kSong,      // the keeper's song
  kEndMusic,  // the end music, played once
};

struct Range {
  double minSeconds, maxSeconds;
  bool loops;
};

// The length a role allows (inclusive).
Range Role_Range(Role role);
const char* Role_Name(Role role);

// The role of each index 0-86.
Role Sound_Role(int32_t index);

// The gain the game plays the sound at, that its level is made for (1 for
// most).
double Sound_Gain(int32_t index);

// The samples of sound `index` at kRate, mono.
std::vector<int16_t> Sound_Make(int32_t index);

// Empty when the samples fit the sound's role, else why not ("1.20 s,
// outside 0.01-0.25 s"). Loops also need the step across the seam no larger
// than the largest step inside.
std::string Sound_Check(int32_t index, std::span<const int16_t> samples, int32_t rate);

// The largest step between neighbouring samples inside, and the step across
// the seam from the last sample back to the first.
struct Steps {
  int32_t inside = 0, seam = 0;
};
Steps Sound_Steps(std::span<const int16_t> samples);

}  // namespace gamesounds
