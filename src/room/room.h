#pragma once
// A room: its size, speed, colour, eight legacy backgrounds and views, its
// legacy tiles and the records of the instances to create. Every room
// exists as a template read from the game data, which never runs, and, while
// it runs, as a copy made from the template.
#include <cstdint>
#include <span>
#include <string>

#include "instance/room_display.h"
#include "instance/room_hooks.h"

class CInstance;
class CPhysicsWorld;
struct CCode;

// The instances of a room, linked through their room links.
struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  int32_t ownership = 1;
};

// The records of an entry's instance or tile list: pointers to the records
// themselves (inside the game data image, or owned by a room made at run
// time).
struct RoomRecordList {
  int64_t count = 0;
  uint8_t** records = nullptr;
};

// A legacy tile.
struct RoomTile {
  float x = 0, y = 0;
  int32_t background = -1;
  int32_t sourceLeft = 0, sourceTop = 0, width = 0, height = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool visible = true;
};

// What the reader needs of the game header.
struct RoomLoadSettings {
  uint8_t formatVersion = 0;  // the physics block is read from 6 on
  bool newFormat = false;     // major version 2 or more
  float gameSpeed = 0;        // frames per second of the game clock
};

// Sizes of the records of a room entry.
constexpr size_t kRoomBackgroundRecordSize = 40;
constexpr size_t kRoomViewRecordSize = 56;
constexpr size_t kRoomInstanceRecordSize = 48;
constexpr size_t kRoomTileRecordSize = 48;

struct CRoom {
  int32_t lastTile = -1;
  CRoom* self = nullptr;
  // Caption (memory-manager text or null), speed, size, persistent.
  RoomSettings settings;
  // Colour, show colour, views enabled, the 8 backgrounds and 8 views.
  RoomDisplay display;
  bool clearWithWindowColour = false;
  bool clearDisplayBuffer = false;
  int32_t entryFormat = 0;
  // An empty text when the game has script code, else null.
  char* creationCodeText = nullptr;
  CCode* creationCode = nullptr;
  bool physicsOn = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0;
  RoomInstanceList active, deactivated;
  // Ids of the instances made from the instance records (running copies).
  int32_t* createdIds = nullptr;
  int32_t createdCount = 0;
  // The entry and the base its list offsets count from (the image, or the
  // entry itself for a room made at run time).
  uint8_t* entry = nullptr;
  uint8_t* entryBase = nullptr;
  CPhysicsWorld* physicsWorld = nullptr;
  int32_t tileCount = 0, tileCapacity = 0;
  RoomTile* tiles = nullptr;
  RoomRecordList* tileList = nullptr;
  RoomRecordList* instanceList = nullptr;
  std::string name;
  bool ownsEntry = false;

  // Empty lists, the 8 backgrounds and 8 views, then Clear.
  void Construct();
  // The defaults, and an empty room; name, physics world and the owns-entry
  // flag stay.
  void Clear();
  // Tears the room down (Clean Up events for new-format data first).
  void Destroy();
  // Fills a template from the entry at offset `at` of the image. False, with
  // the reason in *error, when the entry or a record it names is damaged;
  // the room is then unchanged.
  bool LoadFromData(std::span<uint8_t> image, size_t at, const RoomLoadSettings& settings,
                    std::string* error);
  // Gives a room made at run time an entry of its own with empty lists.
  void CreateEmptyEntry();
};

// The entry's layout, for readers and the entry made at run time.
namespace room_entry {
constexpr size_t kName = 0, kCaption = 4, kWidth = 8, kHeight = 12, kSpeed = 16, kPersistent = 20;
constexpr size_t kColour = 24, kShowColour = 28, kCreationCode = 32, kFlags = 36, kFormat = 38;
constexpr size_t kBackgrounds = 40, kViews = 44, kInstances = 48, kTiles = 52;
constexpr size_t kPhysics = 56, kGravityX = 76, kGravityY = 80, kPixelsToMetres = 84;
constexpr size_t kLayers = 88, kSequences = 92;
// Flag bits.
constexpr uint16_t kViewsEnabled = 1, kClearWithWindowColour = 2, kKeepDisplayBuffer = 4;
}  // namespace room_entry
