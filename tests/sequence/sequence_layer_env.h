#pragma once
// Sequences playing on a layer of the stand-in room: the layer builtins and
// the sequence hooks installed, elements made as scripts make them, and
// the room's update called as the frame calls it.
#include "instance/events/event_stages.h"
#include "instance/variables/global_variables.h"
#include "room/layer.h"
#include "sequence/sequence_builtins.h"
#include "sequence/sequence_room.h"
#include "sequence_env.h"

class SequenceLayerTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    static const bool registered = (Sequence_RegisterLayerBuiltins(), true);
    (void)registered;
    Sequence_InstallHooks();
    GameClock_SetFPS(&Runner_Globals().clock, 60);
    layer_ = room_->room->CreateLayer(0, "Seq");
  }
  void TearDown() override {
    room_->room->ClearLayers();
    Layer_Globals().targetRoom = -1;
    Sequence_FreeAll();
    Layer_Hooks().createSequenceInstance = nullptr;
    Layer_Hooks().destroySequenceInstance = nullptr;
    Dispatch_Hooks().sequencesStep = nullptr;
    Dispatch_Hooks().sequencesUpdate = nullptr;
    Dispatch_Hooks().sequencesAsync = nullptr;
    Dispatch_Hooks().messageEvents = nullptr;
    SequenceTest::TearDown();
  }

  static CSequence* Sequence(float length, int32_t loopmode = 0, float speed = 1, int32_t speedType = 1) {
    CSequence* s = CSequenceManager::Get().CreateSequence();
    s->length = length;
    s->loopmode = loopmode;
    s->playbackSpeed = speed;
    s->playbackSpeedType = speedType;
    return s;
  }
  int32_t Create(const CSequence* s, double x = 0, double y = 0) {
    return static_cast<int32_t>(
        Call("layer_sequence_create", {RValue(static_cast<double>(layer_->id)), RValue(x), RValue(y),
                                       RValue(static_cast<double>(s->id))})
            .real);
  }
  CLayerSequenceElement* Element(int32_t id) const {
    return static_cast<CLayerSequenceElement*>(room_->room->FindLayerElement(id));
  }
  CSequenceInstance* Instance(int32_t id) const {
    return CSequenceManager::Get().GetInstanceFromID(Element(id)->instanceId);
  }
  void Update() { CSequenceManager::Get().UpdateAll(room_->room); }

  CLayer* layer_ = nullptr;
};
