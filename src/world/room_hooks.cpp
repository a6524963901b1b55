// Short-hands over the room hooks: each answers "no room" while its hook is
// unset.
#include "world/room_hooks.h"

namespace {

RoomHooks g_hooks;

}  // namespace

RoomHooks& Room_Hooks() {
  return g_hooks;
}

CRoom* Room_Current() {
  return g_hooks.current ? g_hooks.current() : nullptr;
}

RoomSettings* Room_Settings(CRoom* room) {
  return room && g_hooks.settings ? g_hooks.settings(room) : nullptr;
}

CInstance* Room_FirstActive(CRoom* room) {
  return room && g_hooks.firstActive ? g_hooks.firstActive(room) : nullptr;
}

CInstance* Room_FirstDeactivated(CRoom* room) {
  return room && g_hooks.firstDeactivated ? g_hooks.firstDeactivated(room) : nullptr;
}

int32_t Room_IndexCount() {
  return g_hooks.count ? g_hooks.count() : 0;
}

bool Room_Exists(int32_t room) {
  return g_hooks.exists && g_hooks.exists(room);
}

int32_t Room_First() {
  return g_hooks.first ? g_hooks.first() : -1;
}

int32_t Room_Last() {
  return g_hooks.last ? g_hooks.last() : -1;
}

int32_t Room_Next(int32_t room) {
  return g_hooks.next ? g_hooks.next(room) : -1;
}

int32_t Room_Previous(int32_t room) {
  return g_hooks.previous ? g_hooks.previous(room) : -1;
}
