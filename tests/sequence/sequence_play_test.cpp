// Sequences playing on layers: loop modes, the head step, first update,
// finishing, pause and play, the event members and where the update pass
// runs them, and the layer_sequence_ builtins.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/method_value.h"
#include "sequence/sequence_builtins.h"
#include "sequence/sequence_room.h"
#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_layer_env.h"
#include "shell/writer/scene/room_chunk.h"
#include "tests/support/console_capture.h"
#include "world/rooms/layer.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

// What the event members saw: member name and self.
struct MemberRun {
  std::string member;
  KKObjectBase* self;
};
std::vector<MemberRun>& Runs() {
  static std::vector<MemberRun> runs;
  return runs;
}
template <size_t N>
struct Tag {
  char text[N];
  constexpr Tag(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
};
template <Tag kMember>
RValue& LogMember(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  Runs().push_back({kMember.text, AsObject(self)});
  return result;
}
template <Tag kMember>
void Bind(CSequence* s) {
  RValue method;
  Method_CreateValue(&method, LogMember<kMember>, s);  // bound to the sequence: the call must unbind it
  KKObjectBase_AddValue(s, kMember.text, &method, RVALUE_FLAG_ALL_ATTRIBUTES);
}

RValue N(double v) {
  return RValue(v);
}

// A builtin call with any count of arguments.
void CallBuiltinArgs(const char* name, std::vector<RValue>& args) {
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  RValue result;
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
               pointers.data());
}

class SequencePlay : public SequenceLayerTest {
 protected:
  void SetUp() override {
    SequenceLayerTest::SetUp();
    Runs().clear();
  }
  double Real(const char* name, std::initializer_list<RValue> args) { return Call(name, args).real; }
};

TEST_F(SequencePlay, LoopModesBringTheHeadBackInside) {
  struct Case {
    int32_t mode;
    float length, head, direction;
    float wantHead, wantDirection;
    bool finished, wrapped;
  };
  const Case cases[] = {
      {0, 10, 10, 1, 10, 1, true, true},        {0, 10, 0, 1, 0, 1, false, false},
      {0, 10, -1, -1, 0, -1, true, true},       {0, 10, 12, -1, 10, -1, false, false},
      {0, 10, 4, 1, 4, 1, false, false},        {1, 10, 10.5f, 1, 0.5f, 1, false, true},
      {1, 10, -0.5f, 1, 9.5f, 1, false, true},  {1, 10, 10, 1, 0, 1, false, true},
      {2, 10, 10.5f, 1, 9.5f, -1, false, true}, {2, 10, -0.5f, -1, 0.5f, 1, false, true},
      {2, 10, 25, 1, 5, 1, false, true},        {2, 10, 10, 1, 10, -1, false, true},
      {2, 0, 3, 1, 0, 1, false, true},          {2, -4, -3, 1, 0, 1, false, true},
      {1, 0, 3, 1, 3, 1, false, true},          {0, 0, 3, 1, 0, 1, true, true},
      {5, 10, 30, 1, 30, 1, false, false},
  };
  for (const Case& c : cases) {
    CSequence s;
    s.length = c.length;
    s.loopmode = c.mode;
    float head = c.head, direction = c.direction;
    bool finished = true, wrapped = false;
    Sequence_HandleLoop(&s, &head, &direction, &finished, &wrapped);
    EXPECT_FLOAT_EQ(head, c.wantHead) << "mode " << c.mode << " length " << c.length << " head " << c.head;
    EXPECT_EQ(direction, c.wantDirection) << "mode " << c.mode << " head " << c.head;
    EXPECT_EQ(finished, c.finished) << "mode " << c.mode << " head " << c.head;
    EXPECT_EQ(wrapped, c.wrapped) << "mode " << c.mode << " head " << c.head;
  }
  // A huge head reflects to a place inside, not to an undefined count.
  CSequence s;
  s.length = 10;
  s.loopmode = 2;
  float head = 1e30f, direction = 1;
  bool finished, wrapped = false;
  Sequence_HandleLoop(&s, &head, &direction, &finished, &wrapped);
  EXPECT_TRUE(head >= 0 && head <= 10) << head;
}

TEST_F(SequencePlay, TheHeadStepsBySpeedPerSecondOrPerFrame) {
  struct Case {
    float speed;
    int32_t type;
    float speedScale, after2;
  };
  const Case cases[] = {{30, 0, 1, 1.0f}, {1, 1, 1, 2.0f}, {1, 1, -1, 8.0f}, {60, 0, 0.5f, 1.0f}};
  for (const Case& c : cases) {
    CSequence* s = Sequence(10, 1, c.speed, c.type);
    const int32_t id = Create(s);
    CSequenceInstance* i = Instance(id);
    i->speedScale = c.speedScale;
    Update();
    Update();
    EXPECT_FLOAT_EQ(i->headPosition, c.after2) << c.speed << " type " << c.type << " scale " << c.speedScale;
    Call("layer_sequence_destroy", {N(id)});
  }
}

TEST_F(SequencePlay, APausedInstanceNeverUpdatedStillStarts) {
  const int32_t id = Create(Sequence(10));
  CSequenceInstance* i = Instance(id);
  Call("layer_sequence_pause", {N(id)});
  EXPECT_FALSE(i->started);
  Update();
  EXPECT_TRUE(i->started);
  EXPECT_EQ(i->headPosition, 0);
  Update();
  EXPECT_EQ(i->headPosition, 0);
  Call("layer_sequence_play", {N(id)});
  Update();
  EXPECT_EQ(i->headPosition, 1);
}

TEST_F(SequencePlay, AFinishedInstanceHoldsUntilItsHeadIsMoved) {
  const int32_t id = Create(Sequence(10));
  CSequenceInstance* i = Instance(id);
  Call("layer_sequence_headpos", {N(id), N(9.5)});
  Update();
  EXPECT_EQ(i->headPosition, 10);
  EXPECT_TRUE(i->finished);
  EXPECT_TRUE(i->wrapped);
  EXPECT_EQ(Real("layer_sequence_is_finished", {N(id)}), 1);
  // Direction and speed scale set no change flag: still held.
  Call("layer_sequence_headdir", {N(id), N(-1)});
  Call("layer_sequence_speedscale", {N(id), N(2)});
  i->headPosition = 3;
  Update();
  EXPECT_EQ(i->headPosition, 3);
  EXPECT_TRUE(i->finished);
  Call("layer_sequence_headdir", {N(id), N(1)});
  Call("layer_sequence_speedscale", {N(id), N(1)});
  Call("layer_sequence_headpos", {N(id), N(5)});
  EXPECT_EQ(Element(id)->changeFlags, kSequenceChangedHead);
  // That update finds the head inside again; the next one moves it.
  Update();
  EXPECT_EQ(i->headPosition, 5);
  EXPECT_FALSE(i->finished);
  EXPECT_EQ(Element(id)->changeFlags, 0u);
  Update();
  EXPECT_EQ(i->headPosition, 6);
}

TEST_F(SequencePlay, InstanceIdsAreReusedLowestFirst) {
  CSequence* s = Sequence(10);
  const int32_t a = Create(s), b = Create(s);
  const int32_t first = Element(a)->instanceId;
  EXPECT_EQ(Element(b)->instanceId, first + 1);
  Call("layer_sequence_destroy", {N(a)});
  EXPECT_EQ(Element(a), nullptr);
  const int32_t c = Create(s);
  EXPECT_EQ(Element(c)->instanceId, first);
}

TEST_F(SequencePlay, EventMembersRunWithTheInstanceAsSelfAtTheirPlaces) {
  CSequence* s = Sequence(10);
  Bind<"event_create">(s);
  Bind<"event_destroy">(s);
  Bind<"event_clean_up">(s);
  Bind<"event_step">(s);
  Bind<"event_step_begin">(s);
  Bind<"event_step_end">(s);
  Bind<"event_async_system">(s);
  const int32_t id = Create(s);
  CSequenceInstance* i = Instance(id);
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].member, "event_create");
  EXPECT_EQ(Runs()[0].self, i);
  Runs().clear();

  CSequenceManager& m = CSequenceManager::Get();
  m.PerformInstanceEvent(i, 7, 75);  // only the room-wide call knows type 7
  m.PerformInstanceEvent(i, 3, 5);
  m.PerformEvent(room_->room, 0, 0);  // and it knows no create
  EXPECT_TRUE(Runs().empty());
  m.PerformEvent(room_->room, 3, 1);
  m.PerformEvent(room_->room, 7, 75);
  Call("layer_sequence_pause", {N(id)});
  m.PerformEvent(room_->room, 3, 0);  // a paused instance hears no step
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[0].member, "event_step_begin");
  EXPECT_EQ(Runs()[0].self, i);
  EXPECT_EQ(Runs()[1].member, "event_async_system");
  Runs().clear();

  Call("layer_sequence_destroy", {N(id)});
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[0].member, "event_destroy");
  EXPECT_EQ(Runs()[1].member, "event_clean_up");
  EXPECT_EQ(Runs()[1].self, i);
}

// A room as the data file holds it, with a sequence element on an asset
// layer, built and prepared as a room start does; then frames of the update
// pass with the members and the objects' step events in one log.
TEST_F(SequencePlay, AWrittenRoomsSequenceElementPlaysInTheUpdatePass) {
  datafile::ObjectDef o = Obj("o");
  for (int32_t n : {EV_STEP_NORMAL, EV_STEP_BEGIN, EV_STEP_END}) AddEvent(o, EV_STEP, n, 0);
  Load({o});
  const char* stepNames[3] = {"Step", "Begin Step", "End Step"};
  for (int32_t n : {EV_STEP_NORMAL, EV_STEP_BEGIN, EV_STEP_END})
    On(0, EV_STEP, n, [n, stepNames](CInstance* self) { Runs().push_back({stepNames[n], AsObject(self)}); });
  room_->Add(0);
  CSequence* s = Sequence(100, 0, 30, 0);
  Bind<"event_step">(s);
  Bind<"event_step_begin">(s);
  Bind<"event_step_end">(s);

  datafile::LayerAssetDef asset;
  asset.name = "door";
  asset.index = s->id;
  asset.head = 2;
  datafile::LayerDef assets;
  assets.name = "Assets";
  assets.id = 40;
  assets.type = 3;
  assets.sequences = {asset};
  ASSERT_NO_FATAL_FAILURE(PlayWrittenRoom({assets}));
  ASSERT_EQ(room_->room->sequenceElements.size(), 1u);
  const int32_t id = room_->room->sequenceElements[0];
  EXPECT_EQ(Real("layer_sequence_get_headpos", {N(id)}), 2);

  Runs().clear();
  const float heads[3] = {2.5f, 3.0f, 3.5f};
  for (int frame = 0; frame < 3; ++frame) {
    Run_UpdatePass();
    EXPECT_FLOAT_EQ(Instance(id)->headPosition, heads[frame]) << frame;
  }
  const char* order[6] = {"event_step_begin", "Begin Step", "event_step", "Step",
                          "event_step_end",   "End Step"};
  ASSERT_EQ(Runs().size(), 18u);
  for (size_t k = 0; k < Runs().size(); ++k) {
    EXPECT_EQ(Runs()[k].member, order[k % 6]) << k;
    EXPECT_EQ(Runs()[k].self->objectKind, k % 2 == 0 ? OBJECT_KIND_SEQUENCE_INSTANCE : OBJECT_KIND_INSTANCE)
        << k;
  }
}

TEST_F(SequencePlay, LayerSequenceBuiltinsReadAndSteerTheElement) {
  CSequence* s = Sequence(10);
  const int32_t id = Create(s, 12, 34);
  CLayerSequenceElement* e = Element(id);
  CSequenceInstance* i = Instance(id);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(Real("layer_sequence_get_x", {N(id)}), 12);
  EXPECT_EQ(Real("layer_sequence_get_y", {N(id)}), 34);
  EXPECT_EQ(Real("layer_sequence_get_length", {N(id)}), 10);
  EXPECT_EQ(Call("layer_sequence_get_instance", {N(id)}).obj, i);
  EXPECT_EQ(Call("layer_sequence_get_sequence", {N(id)}).obj, s);

  struct Step {
    const char* name;
    double value;
    const char* getter;
    double got;
    uint32_t flags;
  };
  const Step steps[] = {
      {"layer_sequence_x", 5, "layer_sequence_get_x", 5, kSequenceChangedPosition},
      {"layer_sequence_yscale", 2, "layer_sequence_get_yscale", 2, kSequenceChangedScale},
      {"layer_sequence_angle", 90, "layer_sequence_get_angle", 90, kSequenceChangedAngle},
      {"layer_sequence_headpos", -5, "layer_sequence_get_headpos", 0, 0},  // already 0: no flag
      {"layer_sequence_headpos", 50, "layer_sequence_get_headpos", 10, kSequenceChangedHead},
      {"layer_sequence_headpos", 10, "layer_sequence_get_headpos", 10, 0},
      {"layer_sequence_headpos", NAN, "layer_sequence_get_headpos", 0, kSequenceChangedHead},
      {"layer_sequence_headdir", -3, "layer_sequence_get_headdir", -1, 0},
      {"layer_sequence_headdir", 0, "layer_sequence_get_headdir", -1, 0},
      {"layer_sequence_headdir", NAN, "layer_sequence_get_headdir", -1, 0},
      {"layer_sequence_speedscale", -7, "layer_sequence_get_speedscale", -7, 0},
  };
  for (const Step& st : steps) {
    e->changeFlags = 0;
    EXPECT_EQ(Real(st.name, {N(id), N(st.value)}), -1) << st.name;
    EXPECT_EQ(Real(st.getter, {N(id)}), st.got) << st.name << " " << st.value;
    EXPECT_EQ(e->changeFlags, st.flags) << st.name << " " << st.value;
  }

  // Play rewinds a finished instance from the end it plays away from.
  for (float direction : {1.0f, -1.0f}) {
    i->finished = true;
    i->headDirection = direction;
    i->headPosition = 4;
    Call("layer_sequence_play", {N(id)});
    EXPECT_EQ(i->headPosition, direction > 0 ? 0 : 9) << direction;
    EXPECT_EQ(i->lastHeadPosition, i->headPosition);
    EXPECT_FALSE(i->finished);
  }
  Call("layer_sequence_pause", {N(id)});
  EXPECT_EQ(Real("layer_sequence_is_paused", {N(id)}), 1);
  Call("layer_sequence_play", {N(id)});
  EXPECT_EQ(Real("layer_sequence_is_paused", {N(id)}), 0);
}

TEST_F(SequencePlay, MissingElementsAndOtherKindsEndQuietly) {
  CSequence* s = Sequence(10);
  const int32_t id = Create(s);
  CLayerTileElement* tile = Layer_AllocTileElement();
  const int32_t tileId = room_->room->AddLayerElement(layer_, tile, true);
  CLayerSpriteElement* sprite = Layer_AllocSpriteElement();
  const int32_t spriteId = room_->room->AddLayerElement(layer_, sprite, true);

  EXPECT_EQ(Real("layer_sequence_get_headdir", {N(999)}), 1);
  EXPECT_EQ(Real("layer_sequence_get_headpos", {N(999)}), -1);
  EXPECT_EQ(Real("layer_sequence_get_length", {N(tileId)}), -1);
  {
    ConsoleCapture console(DebugConsole);
    EXPECT_EQ(ErrorOf([&] { Call("layer_sequence_x", {N(spriteId), RValue("not read")}); }), "");
    EXPECT_EQ(console.Text(), "layer_sequence_x() - invalid sequence element specified\n");
  }
  EXPECT_EQ(sprite->x, 0);
  EXPECT_EQ(Real("layer_sequence_exists", {N(layer_->id), N(tileId)}), 0);
  EXPECT_EQ(Real("layer_sequence_exists", {N(layer_->id), N(id)}), 1);
  EXPECT_EQ(Real("layer_sequence_exists", {RValue("seq"), N(id)}), 1);
  EXPECT_EQ(Real("layer_sequence_exists", {N(-55), N(id)}), 0);

  RValue none = Call("sequence_instance_exists", {N(s->id + 1)});
  EXPECT_EQ(none.Kind(), VALUE_BOOL);
  EXPECT_EQ(none.real, 0);
  RValue some = Call("sequence_instance_exists", {N(s->id)});
  EXPECT_EQ(some.Kind(), VALUE_BOOL);
  EXPECT_EQ(some.real, 1);

  // The destroy builtin takes any kind with the id.
  Call("layer_sequence_destroy", {N(tileId)});
  EXPECT_EQ(room_->room->FindLayerElement(tileId), nullptr);
}

TEST_F(SequencePlay, CreateFindsLayerAndSequenceOrSaysWhy) {
  CSequence* s = Sequence(10);
  s->name = "seq_door";
  EXPECT_GE(Real("layer_sequence_create", {RValue("SEQ"), N(0), N(0), RValue("seq_door")}), 0);
  RValue object;
  RValue_SetObject(&object, s);
  EXPECT_GE(Real("layer_sequence_create", {N(layer_->id), N(0), N(0), object}), 0);
  struct Case {
    std::vector<RValue> args;
    std::string error;
  };
  const Case cases[] = {
      {{N(0), N(0), N(0)}, "layer_sequence_create() - wrong number of arguments"},
      {{N(-7), N(0), N(0), N(s->id)},
       "layer_sequence_create() - could not find specified layer in current room"},
      {{N(layer_->id), N(0), N(0), RValue("nothing")},
       "layer_sequence_create() - couldn't find specified sequence\n"},
      {{N(layer_->id), N(0), N(0), N(40)},
       "layer_sequence_create argument 4 invalid reference to (sequence)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] {
                std::vector<RValue> args = c.args;
                CallBuiltinArgs("layer_sequence_create", args);
              }),
              c.error);
  }
  struct Count {
    const char* name;
    int argc;
    const char* error;
  };
  const Count counts[] = {
      {"layer_sequence_x", 1, "layer_sequence_x() - wrong number of arguments"},
      {"layer_sequence_get_headpos", 2, "layer_sequence_get_headpos() - wrong number of arguments"},
      {"layer_sequence_exists", 1, "layer_sequence_exists() - wrong number of arguments"},
      {"sequence_instance_exists", 0, "sequence_instance_exists() - wrong number of arguments"},
      {"layer_sequence_get_instance", 0, "layer_sequence_get_instance() - requires a sequence element id"},
  };
  for (const Count& c : counts) {
    EXPECT_EQ(ErrorOf([&] {
                std::vector<RValue> args(static_cast<size_t>(c.argc), N(0));
                CallBuiltinArgs(c.name, args);
              }),
              c.error);
  }
}

TEST_F(SequencePlay, AnElementOfAnotherRoomHasNoInstance) {
  CSequence* s = Sequence(10);
  CRoom* other = Room_Get(1);
  CLayer* far = other->CreateLayer(0, "Far");
  Layer_Globals().targetRoom = 1;
  const int32_t id = static_cast<int32_t>(Real("layer_sequence_create", {N(far->id), N(0), N(0), N(s->id)}));
  auto* e = static_cast<CLayerSequenceElement*>(other->FindLayerElement(id));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->instanceId, -1);
  EXPECT_EQ(Real("layer_sequence_get_headpos", {N(id)}), -1);
  EXPECT_EQ(Real("layer_sequence_get_headdir", {N(id)}), 1);
  Layer_Globals().targetRoom = -1;
  other->ClearLayers();
}

TEST_F(SequencePlay, TheObjectsOfASequenceComeOnceEachNestedIncluded) {
  CSequence* inner = Sequence(10);
  CSequence* outer = Sequence(10);
  auto instanceTrack = [](std::vector<int32_t> objects) {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_INSTANCE);
    float key = 0;
    for (int32_t o : objects) {
      auto* k = new CInstanceTrackKey();
      k->objectIndex = o;
      KeyChannelMap map{{0, k}};
      t->keyframeStore->AddKeyframe(key++, 1, false, false, map);
    }
    return t;
  };
  AppendTrack(inner, instanceTrack({7, 3}));
  AppendTrack(outer, instanceTrack({3, -1, 5}));
  CSequenceBaseTrack* nest = SequenceTrack_Create(TRACK_SEQUENCE);
  AddSequenceKey(nest, 0, 5, inner->id);
  AddSequenceKey(nest, 5, 5, outer->id);  // itself: walked once
  AppendTrack(outer, nest);
  EXPECT_EQ(Sequence_GetObjects(outer), (std::vector<int32_t>{3, 5, 7}));
  EXPECT_TRUE(Sequence_GetObjects(Sequence(3)).empty());
}

}  // namespace
