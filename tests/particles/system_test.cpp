// Systems: their slots, their layer elements in the current room, depth
// changes batched to one per frame, clearing, the frame's update, and what
// a room change does to persistent and other systems.
#include <string>

#include "particle_env.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

class Systems : public ParticleTest {
 protected:
  // The layer holding the system's element, or null.
  CLayer* LayerOf(int32_t ps) { return room_->FindLayerByID(ParticleSystem_GetLayer(ps)); }
  // The room changes to a fresh one, with the particle systems' room end
  // and start around it.
  CRoom* ChangeRoom(const char* layerName = nullptr, int32_t layerDepth = 0) {
    ParticleSystem_RoomEnd();
    CRoom* next = new CRoom();
    next->Construct();
    if (layerName) next->CreateLayer(layerDepth, layerName);
    Room_SetCurrent(next);
    room_->Destroy();
    delete room_;
    room_ = next;
    ParticleSystem_RoomStart();
    return next;
  }
};

TEST_F(Systems, WithoutLayersNothingIsCreated) {
  Runner_Globals().majorVersion = 1;
  EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true), -1);
  EXPECT_EQ(ParticleSystem_TableLength(), 0);
}

TEST_F(Systems, SlotsAreReusedAndCountedAndEachSitsOnAnElement) {
  EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true), 0);
  EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false), 1);
  CLayer* layer = LayerOf(0);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 0);
  EXPECT_TRUE(layer->automatic);
  EXPECT_EQ(layer->elements.count, 2);
  ParticleSystem_Destroy(0);
  EXPECT_FALSE(ParticleSystem_Exists(0));
  EXPECT_EQ(layer->elements.count, 1);
  int32_t last = 0, length = 0;
  EXPECT_EQ(ParticleSystem_GetCounts(&last, &length), 1);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true), 0);
  ParticleSystem_Destroy(0);
  ParticleSystem_Destroy(1);
  EXPECT_EQ(room_->FindLayerAtDepth(0, true), nullptr) << "the emptied dynamic layer went";
}

TEST_F(Systems, OnANamedLayerTheSystemTakesItsDepth) {
  CLayer* named = room_->CreateLayer(40, "Effects");
  const int32_t ps = ParticleSystem_CreateOnLayer(named->id, false);
  EXPECT_EQ(LayerOf(ps), named);
  EXPECT_EQ(ParticleSystem_Get(ps)->depth, 40);
  EXPECT_TRUE(ParticleSystem_Get(ps)->destroyAtRoomEnd);
  EXPECT_EQ(ParticleSystem_CreateOnLayer(named->id + 100, false), -1) << "a layer that does not exist";
}

TEST_F(Systems, ClearWithRelayerMovesTheSystemToDepthZeroUnlessItIsThere) {
  CLayer* deep = room_->CreateLayer(100, "deep");
  CLayer* level = room_->CreateLayer(0, "level");
  const int32_t moved = ParticleSystem_CreateOnLayer(deep->id, true);
  const int32_t stays = ParticleSystem_CreateOnLayer(level->id, true);
  ParticleEmitter_Create(moved);
  ParticleSystem_SetPosition(moved, 5, 5);
  ParticleSystem_Clear(moved, true);
  ParticleSystem_Clear(stays, true);
  EXPECT_EQ(LayerOf(moved)->depth, 0);
  EXPECT_TRUE(LayerOf(moved)->automatic);
  EXPECT_EQ(LayerOf(stays), level);
  const CParticleSystem& s = *ParticleSystem_Get(moved);
  EXPECT_TRUE(s.emitters.empty());
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.depth, 0);
  EXPECT_FALSE(s.destroyAtRoomEnd) << "persistence stays";
}

TEST_F(Systems, DepthChangesWaitAndRelayerOnceAtTheLastDepth) {
  const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
  const int32_t elements = Layer_Globals().elementIdCounter;
  ParticleSystem_SetDepth(ps, 10);
  ParticleSystem_SetDepth(ps, 20.7f);
  ParticleSystem_SetDepth(ps, 30.9f);
  EXPECT_EQ(LayerOf(ps)->depth, 0) << "nothing moves before the pending changes";
  ParticleSystem_ApplyPendingDepths();
  EXPECT_EQ(Layer_Globals().elementIdCounter, elements + 1);
  EXPECT_EQ(LayerOf(ps)->depth, 30);
  EXPECT_EQ(room_->FindLayerAtDepth(0, true), nullptr);
  ParticleSystem_ApplyPendingDepths();
  EXPECT_EQ(Layer_Globals().elementIdCounter, elements + 1) << "the list was emptied";
}

TEST_F(Systems, ADestroyedSystemsDepthChangeDoesNotMoveItsSuccessor) {
  CLayer* named = room_->CreateLayer(5, "named");
  const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
  ParticleSystem_SetDepth(ps, 50);
  ParticleSystem_Destroy(ps);
  EXPECT_EQ(ParticleSystem_CreateOnLayer(named->id, true), ps);
  ParticleSystem_ApplyPendingDepths();
  EXPECT_EQ(LayerOf(ps), named);
}

TEST_F(Systems, SetLayerMovesTheElementAndGetLayerSaysWhere) {
  CLayer* a = room_->CreateLayer(7, "a");
  const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
  ParticleSystem_SetLayer(ps, a->id);
  EXPECT_EQ(ParticleSystem_GetLayer(ps), a->id);
  EXPECT_EQ(ParticleSystem_Get(ps)->depth, 7);
  ParticleSystem_SetLayer(ps, a->id + 50);
  EXPECT_EQ(ParticleSystem_GetLayer(ps), -1) << "a missing layer leaves it without an element";
  EXPECT_EQ(ParticleSystem_Get(ps)->elementId, -1);
  EXPECT_EQ(ParticleSystem_GetLayer(ps + 1), -1);
}

TEST_F(Systems, OnlyAutomaticSystemsStepInTheFrameAndEachCanBeSteppedByHand) {
  const int32_t t = ParticleType_Create();
  const int32_t automatic = SystemWithEmitter();
  const int32_t manual = SystemWithEmitter();
  ParticleSystem_SetAutomaticUpdate(manual, false);
  for (int32_t ps : {automatic, manual}) ParticleEmitter_Burst(ps, 0, t, 1);
  ParticleSystem_UpdateAll();
  EXPECT_EQ(Particle(automatic, 0).age, 1);
  EXPECT_EQ(Particle(manual, 0).age, 0);
  ParticleSystem_Update(manual);
  EXPECT_EQ(Particle(manual, 0).age, 1);
}

TEST_F(Systems, APersistentSystemOnANamedLayerReappearsOnThatLayerInTheNextRoom) {
  const int32_t t = ParticleType_Create();
  CLayer* named = room_->CreateLayer(25, "Sparks");
  const int32_t ps = ParticleSystem_CreateOnLayer(named->id, true);
  ParticleEmitter_Create(ps);
  ParticleEmitter_Burst(ps, 0, t, 4);
  // The next room has the layer, at another depth.
  CRoom* next = ChangeRoom("sparks", 60);
  ASSERT_TRUE(ParticleSystem_Exists(ps));
  EXPECT_EQ(LayerOf(ps), next->FindLayerByName("Sparks"));
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 4) << "particles and emitters stay";
  // A room without it: the layer is made at the system's depth.
  ChangeRoom();
  CLayer* made = LayerOf(ps);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "sparks") << "the name of the layer it last sat on";
  EXPECT_EQ(made->depth, 25);
  EXPECT_FALSE(made->automatic);
}

TEST_F(Systems, APersistentSystemAtADepthStaysAtItAndOthersEndWithTheRoom) {
  const int32_t kept = ParticleSystem_CreateOnLayer(-1, true);
  ParticleSystem_SetDepth(kept, 15);
  ParticleSystem_ApplyPendingDepths();
  CLayer* named = room_->CreateLayer(3, "level");
  const int32_t gone = ParticleSystem_CreateOnLayer(-1, false);
  const int32_t onNamed = ParticleSystem_CreateOnLayer(named->id, false);
  CLayerParticleElement* roomElement =
      static_cast<CLayerParticleElement*>(room_->FindLayerElement(ParticleSystem_Get(onNamed)->elementId));
  ParticleSystem_RoomEnd();
  EXPECT_FALSE(ParticleSystem_Exists(gone));
  EXPECT_FALSE(ParticleSystem_Exists(onNamed));
  // The element of a room's own layer stays with the room, without a system.
  EXPECT_EQ(roomElement->systemIndex, -1);
  EXPECT_EQ(room_->FindLayerElement(roomElement->id), roomElement);
  EXPECT_EQ(ParticleSystem_Get(kept)->elementId, -1);
  CRoom* next = new CRoom();
  next->Construct();
  Room_SetCurrent(next);
  room_->Destroy();
  delete room_;
  room_ = next;
  ParticleSystem_RoomStart();
  EXPECT_EQ(LayerOf(kept)->depth, 15);
  EXPECT_TRUE(LayerOf(kept)->automatic);
}

}  // namespace
