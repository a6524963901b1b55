// The layer builtins: their count texts, names and ids, listings that leave
// out automatic layers and dead instances, instances on layers, layer depth,
// moving elements, (de)activation by layer, the forced draw depth and the
// target room.
#include <cmath>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/code_descriptor.h"
#include "core/objects/array.h"
#include "room_env.h"
#include "world/activation.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/object.h"

namespace {

RValue N(double v) {
  return RValue(v);
}

std::vector<double> Ids(const RValue& array) {
  std::vector<double> out;
  EXPECT_EQ(array.Kind(), VALUE_ARRAY);
  if (array.Kind() != VALUE_ARRAY) return out;
  for (int32_t k = 0; k < array.array->length; ++k) out.push_back(array.array->items[k].real);
  return out;
}

class LayerBuiltinsTest : public CurrentRoomTest {
 protected:
  void TearDown() override {
    Activation_ClearPending();
    for (CInstance* i : made_) Run_RemovePendingDepthChange(i);
    CurrentRoomTest::TearDown();
  }
  CInstance* On(CLayer* layer) { return made_.emplace_back(room_->CreateInstanceOnLayer(0, 0, layer, 0)); }

  std::vector<CInstance*> made_;
};

TEST_F(LayerBuiltinsTest, WrongCountsRaiseTheirTexts) {
  struct Case {
    const char* name;
    int argc;
    const char* message;
  };
  const Case cases[] = {
      {"layer_get_id", 0, "layer_get_id() - wrong number of arguments"},
      {"layer_get_id_at_depth", 2, "layer_get_id_at_depth() - takes a single argument"},
      {"layer_create", 0, "layer_create() - must have at least 1 argument"},
      {"layer_destroy_instances", 0, "layer_destroy_instances() - takes one argument"},
      {"layer_x", 1, "layer_x() - wrong number of arguments"},
      {"layer_get_name", 2, "layer_get_name() - takes a layer name or ID"},
      {"layer_depth", 1, "layer_depth() - wrong number of parameters"},
      {"layer_get_all", 1, "layer_get_all() - doesn't take any arguments"},
      {"layer_get_all_elements", 0, "layer_get_all_elements() - takes one argument"},
      {"layer_get_element_layer", 2, "layer_get_element_layer() - takes a single parameter"},
      {"layer_get_element_type", 0, "layer_get_element_type() - takes a single parameter"},
      {"layer_element_move", 1, "layer_element_move() - takes two parameters"},
      {"layer_force_draw_depth", 1, "layer_force_draw_depth() - takes two parameters"},
      {"instance_activate_layer", 2, "instance_activate_layer() - wrong number of arguments"},
      // Without a count check.
      {"layer_get_target_room", 3, ""},
      {"layer_is_draw_depth_forced", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOfCount(c.name, c.argc), c.message) << c.name;
}

TEST_F(LayerBuiltinsTest, CreatedLayersTheirNamesAndFields) {
  datafile::RoomDef r;
  r.entry_format = 2;
  r.layers.resize(1);
  r.layers[0].id = 40;
  r.layers[0].type = 2;
  ASSERT_TRUE(Load({r}));
  EXPECT_EQ(Num("layer_create", {N(100)}), 41);
  RValue name = CallBuiltin("layer_get_name", {N(41)});
  EXPECT_EQ(std::string(name.Text()), "_layer_29");
  const double fore = Num("layer_create", {N(-5), RValue("Fore")});
  const double numbered = Num("layer_create", {N(0), RValue("123")});
  EXPECT_EQ(Num("layer_get_id", {RValue("FORE")}), fore);
  EXPECT_EQ(Num("layer_get_id", {N(123)}), numbered);
  EXPECT_EQ(Num("layer_get_id", {RValue("nothing")}), -1);
  EXPECT_EQ(Num("layer_get_depth", {RValue("fore")}), -5);
  EXPECT_EQ(Num("layer_exists", {N(fore)}), 1);
  EXPECT_EQ(Num("layer_exists", {N(999)}), 0);

  struct Case {
    const char* setter;
    const char* getter;
    double value;
    double expected;
  };
  const Case cases[] = {
      {"layer_x", "layer_get_x", 12.5, 12.5},           {"layer_y", "layer_get_y", -3, -3},
      {"layer_hspeed", "layer_get_hspeed", 2, 2},       {"layer_vspeed", "layer_get_vspeed", -1, -1},
      {"layer_shader", "layer_get_shader", 4.7, 4},     {"layer_set_visible", "layer_get_visible", 0.4, 0},
      {"layer_set_visible", "layer_get_visible", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(c.setter, {RValue("fore"), N(c.value)}), -1) << c.setter;
    EXPECT_EQ(Num(c.getter, {N(fore)}), c.expected) << c.getter;
  }
  // Missing layers: the getters' defaults, and console lines where given.
  std::string lines = Console([] {
    EXPECT_EQ(Num("layer_get_x", {N(999)}), 0);
    EXPECT_EQ(Num("layer_get_depth", {N(999)}), -1);
    EXPECT_EQ(Num("layer_get_visible", {RValue("none")}), 0);
    EXPECT_EQ(Num("layer_get_name", {N(999)}), -1);
    CallBuiltin("layer_destroy", {N(999)});
    CallBuiltin("layer_destroy_instances", {N(999)});
  });
  EXPECT_EQ(lines,
            "layer_get_depth() - layer not found in current room\n"
            "layer_get_visible() - could not find specified layer in current room\n"
            "layer_destroy() - layer not found in current room\n"
            "layer_destroy_instances() - can't find specified layer\n");
  // Without a room the same calls are silent.
  Room_SetCurrent(nullptr);
  EXPECT_EQ(Console([] { CallBuiltin("layer_destroy", {N(999)}); }), "");
  EXPECT_EQ(Ids(CallBuiltin("layer_get_id_at_depth", {N(0)})), std::vector<double>{-1});
  Room_SetCurrent(room_);
}

TEST_F(LayerBuiltinsTest, ListingsLeaveOutAutomaticLayersAndDeadInstances) {
  CLayer* named = room_->CreateLayer(50, "named");
  made_.push_back(room_->CreateInstanceAtDepth(0, 0, 50, 0));
  made_.push_back(room_->CreateInstanceAtDepth(0, 0, 70, 0));
  CLayer* other = room_->CreateLayer(10, "other");
  EXPECT_EQ(Ids(CallBuiltin("layer_get_all", {})),
            (std::vector<double>{double(other->id), double(named->id)}));
  EXPECT_EQ(Ids(CallBuiltin("layer_get_id_at_depth", {N(50)})), std::vector<double>{double(named->id)});
  EXPECT_EQ(Ids(CallBuiltin("layer_get_id_at_depth", {N(70)})), std::vector<double>{-1});

  CInstance* dead = On(named);
  CInstance* deferred = On(named);
  CInstance* alive = On(named);
  const int32_t sprite = room_->AddLayerElement(named, Layer_AllocSpriteElement(), true);
  Instance_Destroy(nullptr, nullptr, dead->id, true, false);
  deferred->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  const std::vector<double> listed = Ids(CallBuiltin("layer_get_all_elements", {RValue("named")}));
  const int32_t aliveElement = room_->instanceMap.Get(alive->id)->id;
  EXPECT_EQ(listed, (std::vector<double>{double(aliveElement), double(sprite)}));
  deferred->instanceFlags &= ~INSTANCE_DESTROY_DEFERRED;

  EXPECT_EQ(Num("layer_get_element_layer", {N(sprite)}), named->id);
  EXPECT_EQ(Num("layer_get_element_type", {N(sprite)}), kElementSprite);
  EXPECT_EQ(Num("layer_instance_get_instance", {N(sprite)}), -4);
  RValue ref = CallBuiltin("layer_instance_get_instance", {N(aliveElement)});
  EXPECT_EQ(ref.Kind(), VALUE_REF);
  EXPECT_EQ(Num("layer_instance_get_instance", {N(aliveElement)}), alive->id);
  std::string lines = Console([] {
    Num("layer_get_element_type", {N(999)});
    Num("layer_get_all_elements", {RValue("none")});
  });
  EXPECT_EQ(lines,
            "layer_get_element_type() - can't find specified element\n"
            "layer_get_all_elements() - can't find specified layer\n");
}

TEST_F(LayerBuiltinsTest, InstancesJoinLayersAndAreFoundOnThem) {
  CLayer* a = room_->CreateLayer(0, "a");
  CLayer* b = room_->CreateLayer(10, "b");
  Instance_IdCounter() = 99998;
  CInstance* low = On(a);   // id 99999
  CInstance* high = On(a);  // id 100000
  ASSERT_EQ(low->id, 99999);
  // 99999 names an object (there is none), 100000 an instance.
  EXPECT_EQ(CallBuiltin("layer_has_instance", {RValue("a"), N(99999)}).Kind(), VALUE_BOOL);
  EXPECT_EQ(Num("layer_has_instance", {RValue("a"), N(99999)}), 0);
  EXPECT_EQ(Num("layer_has_instance", {RValue("a"), N(100000)}), 1);
  EXPECT_EQ(Num("layer_has_instance", {RValue("a"), N(0)}), 1);
  EXPECT_EQ(Num("layer_has_instance", {RValue("b"), N(0)}), 0);
  // An ancestor of the instance's object counts too.
  const int32_t parent = Object_Get(0)->parentIndex;
  Object_Get(0)->parentIndex = 7;
  EXPECT_EQ(Num("layer_has_instance", {RValue("a"), N(7)}), 1);
  EXPECT_EQ(Num("layer_has_instance", {RValue("a"), N(8)}), 0);
  Object_Get(0)->parentIndex = parent;
  EXPECT_EQ(Console([] {
              Num("layer_has_instance", {RValue("a"), N(100001)});
            }),
            "layer_has_instance() - could not find specified instance\n");

  CallBuiltin("layer_add_instance", {RValue("b"), N(high->id)});
  EXPECT_EQ(high->layer, b->id);
  EXPECT_EQ(high->depth, 10);
  EXPECT_EQ(Num("layer_has_instance", {RValue("b"), N(100000)}), 1);
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("layer_add_instance", {RValue("b"), N(123456)});
            }),
            "layer_add_instance() - could not find specified instance");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("layer_add_instance", {RValue("z"), N(99999)});
            }),
            "layer_add_instance() - could not find specified layer in current room");

  // Onto its own automatic layer: nothing moves, the layer stays.
  CInstance* lone = made_.emplace_back(room_->CreateInstanceAtDepth(0, 0, 33, 0));
  const int32_t automatic = lone->layer;
  CallBuiltin("layer_add_instance", {N(automatic), N(lone->id)});
  ASSERT_NE(room_->FindLayerByID(automatic), nullptr);
  EXPECT_EQ(lone->layer, automatic);
  EXPECT_EQ(room_->FindLayerByID(automatic)->elements.count, 1);

  // Destroying the instances of a layer keeps its other elements.
  CInstance* doomed = On(a);
  CallBuiltin("layer_add_instance", {RValue("a"), N(high->id)});
  const int32_t sprite = room_->AddLayerElement(a, Layer_AllocSpriteElement(), true);
  room_->RemoveInstanceFromLayer(low);
  CallBuiltin("layer_destroy_instances", {RValue("a")});
  EXPECT_TRUE(doomed->Has(INSTANCE_DELETED));
  EXPECT_TRUE(high->Has(INSTANCE_DELETED));
  EXPECT_EQ(a->elements.count, 1);
  EXPECT_EQ(a->elements.first->id, sprite);
}

TEST_F(LayerBuiltinsTest, LayerDepthMovesTheLayerAndQueuesItsInstancesOnce) {
  CLayer* l = room_->CreateLayer(0, "l");
  CInstance* i = On(l);
  CInstance* j = On(l);
  made_.push_back(room_->CreateInstanceAtDepth(0, 0, 30, 0));
  CallBuiltin("layer_depth", {RValue("l"), N(30)});
  EXPECT_EQ(l->depth, 30);
  EXPECT_EQ(i->depth, 30);
  EXPECT_EQ(j->layer, l->id);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 2);
  CallBuiltin("layer_depth", {RValue("l"), N(40)});
  EXPECT_EQ(Run_PendingDepthChangeCount(), 2);
  // No merge: the automatic layer at 30 is still there.
  EXPECT_NE(room_->FindLayerAtDepth(30, true), nullptr);
  EXPECT_EQ(room_->layers.last, l);
  EXPECT_EQ(Console([] {
              CallBuiltin("layer_depth", {RValue("none"), N(1)});
            }),
            "layer_depth() - can't find specified layer\n");
}

TEST_F(LayerBuiltinsTest, ElementsMoveBetweenLayersById) {
  CLayer* from = room_->CreateLayer(0, "from");
  CLayer* to = room_->CreateLayer(20, "to");
  CInstance* i = On(from);
  const int32_t sprite = room_->AddLayerElement(from, Layer_AllocSpriteElement(), true);
  const int32_t held = room_->instanceMap.Get(i->id)->id;
  CallBuiltin("layer_element_move", {N(sprite), N(to->id)});
  CallBuiltin("layer_element_move", {N(held), N(to->id)});
  EXPECT_EQ(from->elements.count, 0);
  ASSERT_EQ(to->elements.count, 2);
  EXPECT_EQ(to->elements.first->id, held);
  EXPECT_EQ(room_->FindLayerElement(sprite)->layer, to);
  EXPECT_EQ(i->layer, to->id);
  EXPECT_EQ(i->depth, 0);
  // The target is an id only.
  EXPECT_EQ(Console([&] {
              CallBuiltin("layer_element_move", {N(sprite), N(999)});
            }),
            "layer_element_move() - can't find target layer\n");
  EXPECT_NE(ErrorOf([&] { CallBuiltin("layer_element_move", {N(sprite), RValue("from")}); }), "");
}

TEST_F(LayerBuiltinsTest, ActivationByLayerStopsAtTheFirstInstanceAlreadyThere) {
  CLayer* l = room_->CreateLayer(0, "l");
  CInstance* a = On(l);
  CInstance* b = On(l);
  CInstance* c = On(l);
  // Elements of active instances come first, in reverse order of arrival.
  ASSERT_EQ(static_cast<CLayerInstanceElement*>(l->elements.first)->instance, c);
  c->SetDeactivated(true);
  CallBuiltin("instance_deactivate_layer", {RValue("l")});
  EXPECT_FALSE(b->Has(INSTANCE_DEACTIVATED));
  EXPECT_EQ(Activation_PendingCount(), 0);

  c->SetDeactivated(false);
  CallBuiltin("instance_deactivate_layer", {RValue("l")});
  EXPECT_TRUE(a->Has(INSTANCE_DEACTIVATED) && b->Has(INSTANCE_DEACTIVATED) && c->Has(INSTANCE_DEACTIVATED));
  EXPECT_EQ(Activation_PendingCount(), 3);
  Activation_ClearPending();

  // From the end: a, then b; c (first) is active again and stops the walk.
  c->SetDeactivated(false);
  a->SetDeactivated(false);
  b->SetDeactivated(true);
  a->SetDeactivated(true);
  CallBuiltin("instance_activate_layer", {N(l->id)});
  EXPECT_FALSE(a->Has(INSTANCE_DEACTIVATED));
  EXPECT_FALSE(b->Has(INSTANCE_DEACTIVATED));
  EXPECT_EQ(Activation_PendingCount(), 2);
}

TEST_F(LayerBuiltinsTest, ForcedDrawDepthIsClampedAndTheResultStaysUndefined) {
  struct Case {
    double depth;
    double stored;
  };
  for (const Case& c : {Case{20000, 16000}, Case{-20000, -16000}, Case{12.9, 12}}) {
    EXPECT_EQ(CallBuiltin("layer_force_draw_depth", {N(1), N(c.depth)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Num("layer_get_forced_depth", {}), c.stored);
  }
  EXPECT_EQ(Num("layer_is_draw_depth_forced", {}), 1);
  CallBuiltin("layer_force_draw_depth", {N(0), N(0)});
  EXPECT_EQ(Num("layer_is_draw_depth_forced", {}), 0);
}

TEST_F(LayerBuiltinsTest, ATargetRoomThatIsNotRunningChangesItsTemplate) {
  ASSERT_TRUE(Load({datafile::RoomDef{}, datafile::RoomDef{}}));
  CRoom* far = Room_Get(1);
  CLayer* farLayer = far->CreateLayer(0, "far");
  CallBuiltin("layer_set_target_room", {N(1)});
  EXPECT_EQ(Num("layer_get_target_room", {}), 1);
  const double made = Num("layer_create", {N(5), RValue("made")});
  CallBuiltin("layer_x", {RValue("made"), N(64)});
  // An instance of the current room joins the far layer when that room
  // starts: the element holds only its id. Adding it again moves it.
  CallBuiltin("layer_add_instance", {RValue("far"), N(100123)});
  CallBuiltin("layer_add_instance", {RValue("made"), N(100123)});
  CallBuiltin("layer_reset_target_room", {});
  EXPECT_EQ(Num("layer_get_target_room", {}), -1);

  CLayer* there = far->FindLayerByID(static_cast<int32_t>(made));
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(there->x, 64);
  EXPECT_EQ(room_->FindLayerByID(static_cast<int32_t>(made)), nullptr);
  EXPECT_EQ(farLayer->elements.count, 0);
  CLayerInstanceElement* e = far->instanceMap.Get(100123);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->layer, there);
  EXPECT_EQ(e->instance, nullptr);
  EXPECT_FALSE(e->prepared);
}

// The layer's scripts are checked, kept and make the layer-script instance.
TEST_F(LayerBuiltinsTest, LayerScriptsMakeTheScriptInstance) {
  room_->CreateLayer(0, "l");
  EXPECT_EQ(Layer_Globals().scriptInstance, nullptr);
  CallBuiltin("layer_script_end", {RValue("l"), N(-1)});
  EXPECT_EQ(Layer_Globals().scriptInstance, nullptr);
  CallBuiltin("layer_script_begin", {RValue("l"), N(2)});
  EXPECT_NE(Layer_Globals().scriptInstance, nullptr);
  EXPECT_EQ(Num("layer_get_script_begin", {RValue("l")}), 2);
  EXPECT_EQ(Num("layer_get_script_end", {RValue("l")}), -1);
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("layer_script_begin", {RValue("l"), RValue("text")});
            }),
            "layer_script_begin :: invalid script reference");
  EXPECT_EQ(Num("layer_get_script_begin", {RValue("l")}), 2);
}

// Only what the int32 conversion makes 0 or more is a script: a real of 2^31
// or more converts out of range, a 64-bit integer keeps its low 32 bits.
TEST_F(LayerBuiltinsTest, OnlyScriptValuesThatConvertToANonNegativeInt32MakeTheScriptInstance) {
  auto int64 = [](int64_t i) {
    RValue v;
    RValue_ConstructFromInt64(&v, i);
    return v;
  };
  struct Case {
    const char* what;
    RValue value;
    bool script;
  };
  const Case cases[] = {
      {"0", N(0), true},
      {"2^31 - 1", N(2147483647.0), true},
      {"2^31", N(2147483648.0), false},
      {"1e12", N(1e12), false},
      {"NaN", N(std::nan("")), false},
      {"-1", N(-1), false},
      {"int64 2^32 + 5", int64((int64_t{1} << 32) + 5), true},
      {"int64 2^31", int64(int64_t{1} << 31), false},
  };
  for (const Case& c : cases) {
    for (const char* builtin : {"layer_script_begin", "layer_script_end"}) {
      CLayer* layer = room_->CreateLayer(0, "s");
      CallBuiltin(builtin, {RValue("s"), c.value});
      EXPECT_EQ(Layer_Globals().scriptInstance != nullptr, c.script) << builtin << " " << c.what;
      EXPECT_EQ(layer->HasBeginScript() || layer->HasEndScript(), c.script) << builtin << " " << c.what;
      room_->DestroyLayer(layer->id);
      Layer_DestroyScriptInstance();
    }
  }
}

// Destroying its own layer from an event destroys the instance (with its
// Destroy event) and the layer.
CInstance* g_self = nullptr;
std::vector<int32_t> g_events;
RValue& DestroyOwnLayer(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  g_events.push_back(Event_Current().type);
  if (Event_Current().type == EV_OTHER) CallBuiltin("layer_destroy", {N(self->layer)});
  return result;
}

TEST_F(LayerBuiltinsTest, DestroyingItsOwnLayerFromAnEvent) {
  datafile::ObjectDef o;
  o.name = "obj";
  o.events.resize(EV_OTHER + 1);
  o.events[EV_DESTROY] = {{0, 0}};
  o.events[EV_OTHER] = {{10, 0}};
  static const CompiledScriptEntry entry{"destroy_own_layer", DestroyOwnLayer, nullptr};
  LoadObjectZero(o, &entry);
  CLayer* l = room_->CreateLayer(0, "l");
  const int32_t id = l->id;
  g_self = On(l);
  g_events.clear();
  Perform_Event(g_self, g_self, EV_OTHER, 10);
  EXPECT_EQ(room_->FindLayerByID(id), nullptr);
  EXPECT_TRUE(g_self->Has(INSTANCE_DELETED));
  EXPECT_EQ(g_events, (std::vector<int32_t>{EV_OTHER, EV_DESTROY}));
}

}  // namespace
