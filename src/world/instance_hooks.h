#pragma once
// What instances need of the subsystems above them (sprites, the collision
// tree, the running room). Those subsystems install their operations at
// start-up; an operation left null behaves as "nothing there": no sprite,
// no room, no tree.
#include <cstdint>

class CInstance;
struct CRoom;
class CSequenceInstance;

// Sprite kinds and collision kinds that instances tell apart.
constexpr int32_t SPRITE_KIND_SKELETON = 2;
constexpr int32_t SPRITE_COLLISION_SKELETON = 3;

struct SpriteInfo {
  int32_t frameCount = 0;
  int32_t kind = 0;
  int32_t collisionKind = 0;
  float width = 0, height = 0;
  float xorigin = 0, yorigin = 0;
  // Playback speed, in frames per game frame or (perSecond) per second.
  float playbackSpeed = 1.0f;
  bool speedPerSecond = false;
};

struct InstanceSpriteHooks {
  // False when no sprite has that index.
  bool (*get)(int32_t sprite, SpriteInfo* out) = nullptr;
};

struct InstanceCollisionHooks {
  void (*queueUpdate)(CInstance* instance) = nullptr;
  void (*removeFromTree)(CInstance* instance) = nullptr;
  void (*computeBoundingBox)(CInstance* instance, bool force) = nullptr;
  // The tree keeps every instance (a query asked for all).
  bool (*keepsAllInstances)() = nullptr;
};

struct InstanceRunnerHooks {
  // The running room, or null.
  CRoom* (*room)() = nullptr;
  CInstance* (*firstActive)(CRoom* room) = nullptr;
  CInstance* (*firstDeactivated)(CRoom* room) = nullptr;
  // The pending (de)activation list.
  int32_t (*activationCount)() = nullptr;
  CInstance* (*activationAt)(int32_t i) = nullptr;
  void (*removeFromPendingLists)(CInstance* instance) = nullptr;
  // Appends to the pending depth-change list unless already there.
  void (*addPendingDepthChange)(CInstance* instance) = nullptr;
  // The event pass counter (event dispatch).
  int64_t (*eventPassCounter)() = nullptr;
  // Layers: whether the room has that layer and it is not one made for a
  // depth; moving instances on and off layers.
  bool (*layerVisible)(CRoom* room, int32_t layerId) = nullptr;
  bool (*hasLayer)(CRoom* room, int32_t layerId) = nullptr;
  void (*removeFromLayer)(CRoom* room, CInstance* instance) = nullptr;
  void (*addToLayer)(CRoom* room, int32_t layerId, CInstance* instance) = nullptr;
  // Frame values read by builtin variables.
  int32_t (*asyncLoadMap)() = nullptr;
  int64_t (*deltaTime)() = nullptr;
  // The current drawing depth (for a self that is not an instance).
  float (*drawDepth)() = nullptr;
};

struct InstanceHooks {
  InstanceSpriteHooks sprites;
  InstanceCollisionHooks collision;
  InstanceRunnerHooks runner;
};
InstanceHooks& Instance_Hooks();

// Short-hands over the hooks.
bool Sprite_GetInfo(int32_t sprite, SpriteInfo* out);
CRoom* Instance_CurrentRoom();
