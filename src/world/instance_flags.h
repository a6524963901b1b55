#pragma once
// The bits of an instance's flags word.
#include <cstdint>

enum CInstanceFlags : uint32_t {
  INSTANCE_DELETED = 0x1,  // destroyed this frame; the room's sweep frees it
  INSTANCE_DEACTIVATED = 0x2,
  INSTANCE_CREATED = 0x4,     // the Create event has run
  INSTANCE_BBOX_DIRTY = 0x8,  // readers recompute the bounding box first
  INSTANCE_VISIBLE = 0x10,
  INSTANCE_SOLID = 0x20,
  INSTANCE_PERSISTENT = 0x40,
  INSTANCE_DESTROYED = 0x80,  // Destroy and CleanUp have run
  INSTANCE_ROOM_START_MARK = 0x100,
  INSTANCE_PRECISE = 0x200,   // precise (per-pixel) collision mask
  INSTANCE_ON_LAYER = 0x400,  // `layer` is valid
  INSTANCE_TIMELINE_RUNNING = 0x800,
  INSTANCE_TIMELINE_LOOP = 0x1000,
  INSTANCE_WAS_OUTSIDE = 0x2000,     // outside the room at the last Outside Room test
  INSTANCE_PLAIN_DRAW = 0x4000,      // scale 1, angle 0, white blend, full alpha
  INSTANCE_IN_TREE = 0x8000,         // in the collision tree
  INSTANCE_FROM_SEQUENCE = 0x10000,  // created by a sequence
  INSTANCE_IN_SEQUENCE = 0x20000,
  INSTANCE_CHANGE_PENDING = 0x40000,  // on the pending object-change list
  INSTANCE_IN_DEACTIVATED_LIST = 0x80000,
  INSTANCE_DESTROY_DEFERRED = 0x100000,
  INSTANCE_MANAGED = 0x200000,
  INSTANCE_DEFERRED_DESTROY_EVENT = 0x400000,
  INSTANCE_SEQUENCE_DRIVEN = 0x800000,
  INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000,
};

// Deleted, deactivated or waiting for a deferred destroy: every walk, query
// and count passes over such an instance.
constexpr uint32_t INSTANCE_OUT_OF_PLAY = INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;
static_assert(INSTANCE_OUT_OF_PLAY == 0x100003);
// An instance reached through its id may be deactivated.
constexpr uint32_t INSTANCE_GONE = INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED;

inline bool Instance_FlagsOutOfPlay(uint32_t flags) {
  return (flags & INSTANCE_OUT_OF_PLAY) != 0;
}
