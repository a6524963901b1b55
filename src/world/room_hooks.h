#pragma once
// The running room and the room order as the rest of the world reads them:
// the running room (null for none), its settings and its two instance
// lists, and the room order. The rooms (world/rooms/) define them.
#include <cstdint>

class CInstance;
struct CRoom;

// The settings of a room that builtins and events read and write; its
// backgrounds and views are its RoomDisplay (world/variables/room_display.h).
struct RoomSettings {
  char* caption = nullptr;  // memory-manager text, may be null
  int32_t speed = 30;
  int32_t width = 0, height = 0;
  bool persistent = false;
};

CRoom* Run_Room();
// Null for a null room.
RoomSettings* Room_Settings(CRoom* room);
// The active and deactivated lists, linked through roomNext; null for a
// null room.
CInstance* Room_FirstActive(CRoom* room);
CInstance* Room_FirstDeactivated(CRoom* room);
// The room order; the index count bounds the room indices, some of which
// may name no room.
int32_t Room_IndexCount();
bool Room_Exists(int32_t room);
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t room);  // -1 at the end
int32_t Room_Previous(int32_t room);
