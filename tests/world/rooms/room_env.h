#pragma once
// Test set-up for rooms and cameras: ROOM chunks written with the data-file
// writer and read into the room table, one plain object, the camera builtins
// and the view variables registered, a transform state that takes matrices,
// and the error reporter in the state of a running game.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/error_env.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"

using RoomSlots = std::vector<std::optional<datafile::RoomDef>>;

// A ROOM chunk in an image of its own, and where its body lies.
struct RoomImage {
  std::vector<uint8_t> image;
  size_t offset = 0, size = 0;
};
RoomImage WriteRooms(const RoomSlots& rooms, uint8_t formatVersion = 15);
// Room "rm" with views enabled in its flags and the views given.
datafile::RoomDef RoomWithViews(std::vector<datafile::RoomViewDef> views);

class RoomTest : public ::testing::Test {
 public:
  // Ids of the instances whose Clean Up event ran, in order.
  static std::vector<int32_t>& CleanedUp();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads the rooms (kept in image_, which the templates point into).
  bool Load(const RoomSlots& rooms, uint8_t formatVersion = 15, float gameSpeed = 60);
  // An instance of object 0 in the id table, deleted at tear-down.
  CInstance* Place(float x, float y);
  // The message of the script error fn raised, or "" when it raised none.
  static std::string ErrorOf(const std::function<void()>& fn);
  // The message of the script error the builtin raised when called with
  // argc zeros.
  static std::string ErrorOfCount(const char* name, int argc);

  RoomImage image_;
  std::string loadError_;
  std::vector<CInstance*> placed_;
  ErrorEnv errors_;
};

// Object 0 (the table replaced) as described; every event of it runs the
// entry.
struct CompiledScriptEntry;
void LoadObjectZero(const datafile::ObjectDef& object, const CompiledScriptEntry* entry);

// Calls a registered builtin with the values as its arguments.
RValue CallBuiltin(const char* name, std::initializer_list<RValue> args);

// A current room of its own made at run time, the game-wide layer counters
// and target room afresh, and the layer builtins' globals put back after.
class CurrentRoomTest : public RoomTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The number a builtin gave (a real, bool or reference's index).
  static double Num(const char* name, std::initializer_list<RValue> args);
  // The debug-console lines fn wrote.
  static std::string Console(const std::function<void()>& fn);

  CRoom* room_ = nullptr;
};
