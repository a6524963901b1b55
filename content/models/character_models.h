#pragma once
// The game's four animated characters, generated: a humanoid rig of boxes per
// bone on a flat-coloured palette texture, and every clip the game's objects
// play by name. One table (kClips) says which character carries which clip.
//
// Space and scale: z up, about 440 units tall (the game draws them at 0.1).
// The player faces +y (the game turns it by image_angle + 90), the others +x
// (turned by image_angle). The player's part 0 is the head, parts 1 to 3 the
// crowbar, gun and camera in the right hand, part 4 the body; nodes 6 and 10
// are the upper arms, which the aim turns about x.
#include <cstdint>
#include <string>

#include "models/pmf_file_writer.h"

namespace characters {

enum Character : uint8_t { kPlayer = 0, kDoll, kToy, kKeeper, kCharacterCount };

struct CharacterFile {
  const char* file;  // the name the game loads, under models/
  int parts;
  int textures;
};
extern const CharacterFile kFiles[kCharacterCount];

enum class Motion : uint8_t {
  kIdle,
  kIdleHurt,
  kWalk,
  kWalkHurt,
  kWalkBack,
  kRun,
  kWalkAim,
  kAimGun,
  kAimCrowbar,
  kFireGun,
  kFireCrowbar,
  kSit,
  kStandUp,
  kPickup,
  kPickupCrouch,
  kDoorOpen,
  kJumpOver,
  kHurt,
  kDying,
  kDead,
  kAttack,
  kHanged,
  kHangedLow,
  kClimbDown,
  kAmbush
};

struct ClipEntry {
  const char* name;
  Motion motion;
  bool loop;
  float play_ms;
  uint8_t who;  // bit (1 << Character) for each character that carries it
};
extern const ClipEntry kClips[];
extern const int kClipCount;

inline bool carries(const ClipEntry& c, Character who) {
  return (c.who >> who) & 1u;
}

inline constexpr int kNodeCount = 21;
// The bones shader asset 0 takes (u_boneDQ in shaders/shd_character.vsh).
inline constexpr int kShaderBones = 32;
static_assert(kNodeCount - 1 <= kShaderBones, "more bones than the skinning shader takes");
inline constexpr int kRightUpperArm = 6, kLeftUpperArm = 10;

pmf_file::Model build_character(Character who);

// Writes the four files into `dir` (which must exist), reads each back and
// checks it; false with a message naming the file and the fault otherwise.
bool write_characters(const std::string& dir, std::string* error);

}  // namespace characters
