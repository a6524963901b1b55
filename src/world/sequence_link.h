#pragma once
// What the world asks of the sequences, which stand above it (their
// instance tracks make and drive instances): the sequence elements on layers
// (the instance that plays an element, made and destroyed with it, and its
// drawing), a room's sequence list as read, the sequences' part of the
// update pass (their step members, their update, their asynchronous events
// and the message events queued in the frame), and sprites whose frames come
// from a sequence of their own (instances and sprite elements advance
// through it). The sequence module owns it and fills it at start-up
// (Sequence_InstallHooks); while a field is null there are no sequences:
// elements stay unprepared, the stages pass them over and such sprites
// advance by their image speed.
#include <cstdint>
#include <vector>

class CInstance;
struct CRoom;
struct CLayer;
struct CLayerSequenceElement;
struct CLayerSpriteElement;
struct SpriteInfo;

struct SequenceLink {
  // The instance that plays a prepared element (its sequence, head and
  // speed set, its create event run); -1 when none can be made.
  int32_t (*createElementInstance)(CRoom* room, CLayerSequenceElement* element) = nullptr;
  // Its clean up, then the instance goes.
  void (*destroyElementInstance)(int32_t instanceId) = nullptr;
  // The element's tracks, as its last update evaluated them.
  void (*drawElement)(const CLayer* layer, CLayerSequenceElement* element) = nullptr;
  // A room's sequence list as read (placed on a layer of its own, now or
  // once the sequences are read).
  void (*roomList)(CRoom* room, std::vector<int32_t> indices) = nullptr;

  // The step members (0 step, 1 begin step, 2 end step), each just before
  // the instances' step event of that number; the update, after the layer
  // effects' step; an asynchronous event, delivered to the room's sequences
  // first; and the message events queued this frame, broadcast.
  void (*step)(int32_t number) = nullptr;
  void (*update)() = nullptr;
  void (*async)(int32_t number) = nullptr;
  void (*messageEvents)() = nullptr;

  // A sprite made from a sequence with a frames track: advances the
  // instance's sequence position instead of its image index; false when the
  // sprite is no such sprite.
  bool (*advanceInstance)(CInstance* instance, const SpriteInfo& sprite) = nullptr;
  // The sequence's part of a position change: its loop mode applied to the
  // position (true when it wrapped), the frames track's image index and the
  // message events passed (not on a jump).
  bool (*applyInstancePosition)(CInstance* instance, bool jump) = nullptr;
  // The same for a sprite element: advances its head and sets its image
  // index; false when the sprite is not sequence-driven.
  bool (*advanceLayerSprite)(CLayerSpriteElement* element, double fps) = nullptr;
  // The keyframes of a sprite's own frame sequence whose first track is a
  // sprite-frames track: their count (0 when the sprite has no such
  // sequence) and, for 0 <= k < count, the key and length of keyframe k in
  // key order.
  int32_t (*spriteFrameKeyframe)(int32_t sprite, int32_t k, float* key, float* length) = nullptr;
};
SequenceLink& Sequence_Link();
