#include "world/instance_hooks.h"

InstanceHooks& Instance_Hooks() {
  static InstanceHooks hooks;
  return hooks;
}

bool Sprite_GetInfo(int32_t sprite, SpriteInfo* out) {
  auto get = Instance_Hooks().sprites.get;
  return get && get(sprite, out);
}

CRoom* Instance_CurrentRoom() {
  auto room = Instance_Hooks().runner.room;
  return room ? room() : nullptr;
}
