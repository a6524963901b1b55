// The instance group of builtin variables: indexes, conversions and side
// effects of their accessors.
#include "world/variables/instance_variables.h"

#include <climits>
#include <cmath>

#include "core/code/instance_model.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "instance_env.h"
#include "support/test_room.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kNoIndex = INT32_MIN;

class InstanceVariables : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    self_ = Make(0, 10, 20);
  }
  static const InstanceVariableEntry& Entry(const char* name) {
    int32_t index = InstanceVariables_Find(name);
    EXPECT_GE(index, 0) << name;
    return InstanceVariables_Table()[index];
  }
  RValue Get(const char* name, int32_t index = kNoIndex) {
    RValue out;
    EXPECT_TRUE(Entry(name).getter(self_, index, &out));
    return out;
  }
  double Real(const char* name, int32_t index = kNoIndex) { return Get(name, index).real; }
  void Set(const char* name, RValue value, int32_t index = kNoIndex) {
    ASSERT_NE(Entry(name).setter, nullptr) << name;
    EXPECT_TRUE(Entry(name).setter(self_, index, &value));
  }
  void Set(const char* name, double value, int32_t index = kNoIndex) { Set(name, RValue(value), index); }

  CInstance* self_ = nullptr;
};

TEST_F(InstanceVariables, RegistrationOrderFixesTheIndexes) {
  struct Case {
    int32_t index;
    const char* name;
  };
  const Case cases[] = {{0, "x"},
                        {12, "gravity_direction"},
                        {16, "alarm"},
                        {26, "sprite_index"},
                        {54, "event_data"},
                        {55, "phy_rotation"},
                        {82, "phy_col_normal_y"},
                        {83, "display_aa"},
                        {89, "drawn_by_sequence"}};
  const InstanceVariableEntry* table = InstanceVariables_Table();
  for (const Case& c : cases) EXPECT_STREQ(table[c.index].name, c.name);
  Instance_InstallHooks();
  Variable_BuiltIn_Init();
  EXPECT_EQ(Variable_BuiltIn_FirstGlobal(), 90);
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), 89);
  EXPECT_FALSE(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("managed"))->canSet);
  Variable_BuiltIn_Free();
}

TEST_F(InstanceVariables, ReachedByIdThroughTheRegistry) {
  Instance_InstallHooks();
  Variable_BuiltIn_Init();
  self_->RegisterID();
  RValue value(-90.0);
  EXPECT_TRUE(KKObjectBase_SetVariable(self_, Variable_BuiltIn_Find("direction"), kNoIndex, &value));
  RValue out;
  EXPECT_TRUE(
      Variable_GetFromId(self_->id, Variable_BuiltIn_Find("direction"), kNoIndex, &out, false, false));
  EXPECT_EQ(out.real, 270);
  RValue five(5.0);
  EXPECT_TRUE(KKObjectBase_SetVariable(self_, Variable_BuiltIn_Find("alarm"), 12, &five));
  EXPECT_EQ(self_->alarm[0], 5);
  EXPECT_TRUE(Variable_GetFromId(0, Variable_BuiltIn_Find("alarm"), 0, &out, false, false));  // object 0
  EXPECT_EQ(out.real, 5);
  Variable_BuiltIn_Free();
}

TEST_F(InstanceVariables, ReadOnlyNamesHaveNoSetter) {
  for (const char* name :
       {"in_collision_tree", "object_index", "id", "managed", "bbox_left", "image_number", "sprite_width",
        "path_index", "async_load", "phy_mass", "delta_time", "in_sequence", "sequence_instance"}) {
    EXPECT_EQ(Entry(name).setter, nullptr) << name;
  }
  EXPECT_NE(Entry("phy_active").setter, nullptr);
}

TEST_F(InstanceVariables, DirectionIsWrappedAndAlwaysRecomputesSpeeds) {
  const std::pair<double, double> cases[] = {{-90, 270}, {720, 0}, {370.5, 10.5}};
  for (auto [written, read] : cases) {
    Set("direction", written);
    EXPECT_FLOAT_EQ(Real("direction"), read) << written;
  }
  Set("speed", 2);
  self_->hspeed = 99;  // stale components are recomputed even for an unchanged direction
  Set("direction", 10.5);
  EXPECT_NEAR(Real("hspeed"), 2 * std::cos(10.5 * M_PI / 180), 1e-5);
}

TEST_F(InstanceVariables, FlagConversions) {
  struct Case {
    const char* name;
    double value;
    bool set;
  };
  const Case cases[] = {{"visible", 0.5, false},         {"visible", -1, true},
                        {"visible", 1.5, true},          {"persistent", 0.4, false},
                        {"timeline_running", -1, false}, {"timeline_running", 0.6, true},
                        {"timeline_loop", 0.5, false},   {"timeline_loop", 1.5, true},
                        {"drawn_by_sequence", 0, false}, {"drawn_by_sequence", 1, true}};
  for (const Case& c : cases) {
    Set(c.name, c.value);
    EXPECT_EQ(Real(c.name), c.set ? 1 : 0) << c.name << " = " << c.value;
  }
}

TEST_F(InstanceVariables, AlarmIndexRulesAndTruncation) {
  Set("alarm", 5, 12);
  EXPECT_EQ(self_->alarm[0], 5);
  Set("alarm", 6);
  EXPECT_EQ(self_->alarm[0], 6);
  Set("alarm", 2.9, 3);
  EXPECT_EQ(Real("alarm", 3), 2);
  Set("alarm", -1.5, 3);
  EXPECT_EQ(Real("alarm", 3), -1);
  EXPECT_EQ(Real("alarm", -7), 6);
}

TEST_F(InstanceVariables, BlendWrapsNegativeNumbers) {
  Set("image_blend", -1);
  EXPECT_EQ(Real("image_blend"), 4294967295.0);
  EXPECT_FALSE(self_->Has(INSTANCE_PLAIN_DRAW));
  Set("image_blend", 0xFFFFFF);
  EXPECT_TRUE(self_->Has(INSTANCE_PLAIN_DRAW));
  Set("image_alpha", 0.5);
  EXPECT_FALSE(self_->Has(INSTANCE_PLAIN_DRAW));
}

TEST_F(InstanceVariables, ImageSingleSwitchesAnimation) {
  self_->image_index = 2;
  Set("image_single", -1);
  EXPECT_EQ(self_->image_speed, 1.0f);
  EXPECT_EQ(self_->image_index, 2.0f);
  EXPECT_EQ(Real("image_single"), -1);
  Set("image_single", 3);
  EXPECT_EQ(self_->image_speed, 0.0f);
  EXPECT_EQ(Real("image_single"), 3);
}

TEST_F(InstanceVariables, PathAndTimelineDefaultsBeforeAndAfterTheRecord) {
  RValue path = Get("path_index");
  EXPECT_EQ(path.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(path.i64 >> 32), REF_PATH);
  EXPECT_EQ(path.i32, -1);
  EXPECT_EQ(Real("path_scale"), 1);
  EXPECT_EQ(Real("timeline_speed"), -1);
  EXPECT_EQ(Real("timeline_position"), -1);
  EXPECT_EQ(Real("timeline_index"), -1);
  Set("path_speed", 2);
  EXPECT_EQ(Real("path_scale"), 0);
  EXPECT_EQ(Real("timeline_speed"), 1);
  EXPECT_EQ(Real("timeline_position"), 0);
  Set("path_position", 1.7);
  EXPECT_EQ(Real("path_position"), 1);
  Set("path_position", -0.2);
  EXPECT_EQ(Real("path_position"), 0);
  Set("path_endaction", 2.5);  // ties to even
  EXPECT_EQ(Real("path_endaction"), 2);
  Set("timeline_index", 3.5);
  EXPECT_EQ(Real("timeline_index"), 4);
}

TEST_F(InstanceVariables, DepthChangesAreListedOnce) {
  self_->depth = 5;
  Set("depth", 5);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 0);
  Set("depth", 6);
  Set("depth", 7);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 1);
  EXPECT_EQ(Real("depth"), 7);
  Run_RemovePendingDepthChange(self_);  // the one listed is self
  EXPECT_EQ(Run_PendingDepthChangeCount(), 0);
}

// In the running room: a layer of the room takes the instance; a layer made
// for a depth, and a layer the room does not have, read -1.
TEST_F(InstanceVariables, LayerWithoutSuchALayerReadsMinusOne) {
  TestRoom room;
  CLayer* named = room.room->CreateLayer(40, "named");
  CLayer* forDepth = room.room->CreateDepthLayer(60);
  const int32_t missing = forDepth->id + 1000;
  ASSERT_EQ(room.room->FindLayerByID(missing), nullptr);
  Set("layer", named->id + 0.9);
  EXPECT_EQ(Real("layer"), named->id);
  EXPECT_TRUE(self_->Has(INSTANCE_ON_LAYER));
  EXPECT_EQ(self_->depth, 40);
  EXPECT_EQ(named->elements.count, 1);
  Set("layer", forDepth->id);
  EXPECT_EQ(named->elements.count, 0);
  EXPECT_EQ(self_->layer, forDepth->id);
  EXPECT_EQ(Real("layer"), -1);
  Set("layer", missing);
  EXPECT_EQ(self_->layer, missing);
  EXPECT_FALSE(self_->Has(INSTANCE_ON_LAYER));
  EXPECT_EQ(Real("layer"), -1);
}

TEST_F(InstanceVariables, IdOfAStructSelfIsMinusOne) {
  RValue id = Get("id");
  EXPECT_EQ(id.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(id.i64 >> 32), REF_INSTANCE);
  EXPECT_EQ(id.i32, self_->id);
  RValue holder;
  KKObjectBase* s = Struct_New(&holder);
  KKObjectBase_InitAsStruct(s);
  RValue out;
  ASSERT_TRUE(Entry("id").getter(AsInstance(s), kNoIndex, &out));
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, -1);
}

TEST_F(InstanceVariables, SpriteMeasuresOfMissingSpritesAreZero) {
  Set("sprite_index", 9);
  EXPECT_EQ(self_->sprite_index, 9);
  EXPECT_EQ(Real("sprite_width"), 0);
  TestSpriteInfo(9, SpriteInfo{1, 0, 0, 16, 8, 4, 2});
  self_->image_xscale = 1.5f;
  EXPECT_EQ(Real("sprite_width"), 24);
  EXPECT_EQ(Real("sprite_xoffset"), 6);
  EXPECT_EQ(Real("image_number"), 1);
}

// A solid instance's box changes wait on the collision tree's update list;
// leaving the tree takes it off.
TEST_F(InstanceVariables, SolidFalseLeavesTheTreeUnlessKept) {
  CollisionInstanceList& updates = g_CollisionUpdateList;
  Set("solid", 1);
  EXPECT_TRUE(self_->Has(INSTANCE_SOLID | INSTANCE_BBOX_DIRTY));
  EXPECT_TRUE(updates.Contains(self_));
  Set("solid", 0);
  EXPECT_FALSE(self_->Has(INSTANCE_SOLID));
  EXPECT_FALSE(updates.Contains(self_));
  // Kept: the tree keeps every instance, or the object's instances.
  g_CollisionAllInstances = true;
  Set("solid", 1);
  Set("solid", 0);
  EXPECT_TRUE(updates.Contains(self_));
  g_CollisionAllInstances = false;
  Object_Get(0)->flags |= OBJECT_COLLISION_EVENTS;
  Set("solid", 1);
  Set("solid", 0);
  EXPECT_TRUE(updates.Contains(self_));
}

TEST_F(InstanceVariables, FrameValuesIgnoreTheInstance) {
  RValue async = Get("async_load");
  EXPECT_EQ(async.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(async.i64 >> 32), REF_DS_MAP);
  EXPECT_EQ(async.i32, -1);
  EXPECT_EQ(Real("webgl_enabled"), 1);
  EXPECT_EQ(Get("sequence_instance").Kind(), VALUE_UNDEFINED);
  // The asynchronous stage's map and the frame's time step, as they are.
  Event_AsyncLoad() = 7;
  Runner_Globals().deltaTime = 16667;
  EXPECT_EQ(Get("async_load").i32, 7);
  EXPECT_EQ(Real("delta_time"), 16667);
  Event_AsyncLoad() = -1;
  Runner_Globals().deltaTime = 0;
  EXPECT_EQ(Real("delta_time"), 0);
}

TEST_F(InstanceVariables, PhysicsNamesWithoutABody) {
  EXPECT_EQ(Get("phy_rotation").Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(
      ErrorOf([&] { Set("phy_rotation", 90); }),
      "Can not set the physics property for object \"o\", as physics have not been enabled for this object.");
  EXPECT_EQ(ErrorOf([&] { Set("phy_position_x", 1); }), "");  // no room: nothing happens
}

// Without a sprite the box is the instance's point (10, 20); a stale box
// is computed again when read.
TEST_F(InstanceVariables, BoundingBoxIsRefreshedBeforeReading) {
  self_->bbox_left = 1;
  self_->bbox_right = 9;
  self_->instanceFlags |= INSTANCE_BBOX_DIRTY;
  EXPECT_EQ(Real("bbox_right"), 10);
  EXPECT_FALSE(self_->Has(INSTANCE_BBOX_DIRTY));
  EXPECT_EQ(Real("bbox_left"), 10);
  EXPECT_EQ(Real("bbox_bottom"), 20);
  self_->bbox_right = 9;  // not dirty: read as it is
  EXPECT_EQ(Real("bbox_right"), 9);
}

}  // namespace
