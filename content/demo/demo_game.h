#pragma once
// The demo game's generator, shared by the content build (make_game_data
// --demo) and the end-to-end tests: generated images packed on a texture
// page, room 0 with a background layer, a tilemap layer and an instance
// layer (a moving ball and a label), room 1 with another background and
// label in a font rendered from DejaVu Sans; or the bunnymark, one room of N
// bouncing sprites that measures the frame rate. The objects' events are compiled C++ under game/demo/.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"

namespace demo {

// Read-back facts the tests check against.
inline constexpr int kWidth = 800, kHeight = 600;
inline constexpr int kTile = 32;
inline constexpr int kGroundRow = 15;                 // first row of ground tiles in room 0
inline constexpr uint32_t kGroundColour = 0x3C8C3Cu;  // 0xRRGGBB of tile 1
inline constexpr uint32_t kSky0 = 0x203060u;          // room 0's background image colour
inline constexpr uint32_t kSky1 = 0x602020u;          // room 1's background image colour
inline constexpr int kBallStartX = 100, kBallY = 300, kBallSpeed = 4, kBallSize = 32;
inline constexpr uint32_t kBallColour = 0xF0D020u;   // frame 0
inline constexpr uint32_t kBallColour1 = 0xF08020u;  // frame 1
inline constexpr int kBallStepsPerFrame = 15;        // the ball blinks twice a second at 60 steps
inline constexpr int kFontPoints = 12;               // the labels' font, DejaVu Sans Bold

struct Options {
  bool testVariant = false;  // adds obj_demo_test (compiled) to both rooms
  bool byteCode = false;     // events run as byte code (the test object ends the game)
  int bunnies = 0;           // above 0: the bunnymark instead, that many bouncing sprites
  bool particles = false;    // room 0 gets an asset layer whose particle system bursts kSparkColour squares
  // The bunnymark as the peer runtime's script runs it: 32 x 32 sprites kept
  // wholly inside the window, no background; 0 bunnies is the empty frame.
  bool likeForLike = false;
  bool Bunnymark() const { return bunnies > 0 || likeForLike; }
};

// The particle option's squares: centred on this point of room 0's sky.
inline constexpr int kSparkX = 650, kSparkY = 80;
inline constexpr uint32_t kSparkColour = 0xFF00FFu;

// Sets the header fields the demo needs: format, window, speed, room order.
void SetHeader(datafile::HeaderDef* header, const Options& options);

// Writes the demo's chunks (after GEN8, before the string table). False,
// with the reason, when the images cannot be packed.
bool WriteChunks(datafile::DataWriter& w, const Options& options, std::string* error);

// A whole data file of the demo under that game name (the tests' fixture);
// empty, with the reason, when the chunks cannot be written.
std::vector<uint8_t> GameFile(const Options& options, const std::string& gameName, std::string* error);

}  // namespace demo
