#pragma once
// The header chunk (GEN8): what the subsystems that exist read of it. Both
// passes over the game data read it; the second adds the room order and the
// game speed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GameHeader {
  bool read = false;
  size_t chunkOffset = 0;  // of the chunk data in the image
  uint8_t debuggerDisabled = 1;
  uint8_t version = 0;  // format version
  std::string configName = "Default";
  std::string gameName;
  std::string displayName;
  int32_t gameId = 0;
  std::array<uint8_t, 16> identifier{};
  int32_t lastInstanceId = 0;
  int32_t lastTileId = 0;
  int32_t majorVersion = 1;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  uint32_t infoFlags = 0;
  uint64_t featureBits = ~uint64_t{0};
  bool steam = false;          // info bit 12
  bool extensionFlag = false;  // info bit 16
  std::vector<int32_t> roomOrder;
  bool hasGameSpeed = false;
  float gameSpeed = 0;

  bool NewLayouts() const { return version >= 15; }  // CODE, FUNC and VARI
  bool NewFormatGame() const { return majorVersion >= 2; }
};

GameHeader& Game_Header();

// Pass 1 and pass 2 readings. False, with the reason in *error, when the
// chunk is too short for the fields its version has or a text offset leaves
// the image.
bool GEN8_ReadHeader(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, bool inAWindow,
                     GameHeader* header, std::string* error);
bool GEN8_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, bool inAWindow,
               GameHeader* header, std::string* error);

// Where the room order's count sits for a format version.
size_t GEN8_RoomOrderOffset(uint8_t version);
// The header's room order (a count, then that many room indices) into
// header->roomOrder; false, with the reason, when it runs past the chunk.
bool Room_LoadOrder(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, GameHeader* header,
                    std::string* error);
