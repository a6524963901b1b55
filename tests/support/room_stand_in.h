#pragma once
// Stand-in for the rooms subsystem: one running room with its active and
// deactivated lists, instance creation on it, the end-of-stage sweep and
// list moves, and a room order. Installs the room hooks while alive.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "instance/room_display.h"
#include "instance/room_hooks.h"

class CInstance;

class RoomStandIn {
 public:
  RoomStandIn();
  ~RoomStandIn();
  RoomStandIn(const RoomStandIn&) = delete;
  RoomStandIn& operator=(const RoomStandIn&) = delete;

  // A new instance at the tail of the active list; no event runs.
  CInstance* Add(int32_t object, float x = 0, float y = 0);
  std::vector<CInstance*> Active() const;
  std::vector<CInstance*> Deactivated() const;
  static RoomStandIn* Current();

  RoomSettings settings;
  RoomDisplay display;
  bool running = true;
  std::vector<int32_t> order = {0, 1, 2};  // room indices in room order
  std::map<int32_t, std::string> layers;   // id -> name
  int32_t freedInSweeps = 0;

  // The lists, linked through roomNext and roomPrev.
  struct List {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
  };
  List active, deactivated;

  void Append(List* list, CInstance* i);
  void Remove(List* list, CInstance* i);
  void UpdateActiveLists();
  void RemoveDead();
};
