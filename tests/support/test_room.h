#pragma once
// A real running room for the tests of the modules below the rooms: the
// room table holds three empty rooms in the order 0, 1, 2, and a running
// room is current. Installs the room hooks while alive.
#include <cstdint>
#include <vector>

#include "world/rooms/room.h"

class TestRoom {
 public:
  TestRoom();
  ~TestRoom();
  TestRoom(const TestRoom&) = delete;
  TestRoom& operator=(const TestRoom&) = delete;

  // A new instance on the room (lists, id table, layer, collision tree);
  // no event runs.
  CInstance* Add(int32_t object, float x = 0, float y = 0);
  // Takes an instance off the room's lists and layers without freeing it.
  void Forget(CInstance* instance);
  std::vector<CInstance*> Active() const;
  std::vector<CInstance*> Deactivated() const;
  // False: no room is current.
  void SetRunning(bool running);

  CRoom* room;
  RoomSettings& settings;
  RoomDisplay& display;
};
