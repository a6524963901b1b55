// Loading object definitions from OBJT chunks.
#include <cstring>
#include <limits>

#include "core/code/code.h"
#include "instance_env.h"
#include "tests/support/console_capture.h"
#include "world/object_lists.h"

namespace {

using datafile::ObjectDef;
using Objects = std::vector<std::optional<ObjectDef>>;

class ObjectLoad : public InstanceTest {};

TEST_F(ObjectLoad, EmptySlotsAndTheInternalObject) {
  ASSERT_TRUE(LoadObjects({Obj("a"), std::nullopt, Obj("c")}));
  EXPECT_TRUE(Object_Exists(0));
  EXPECT_FALSE(Object_Exists(1));
  EXPECT_TRUE(Object_Exists(2));
  EXPECT_EQ(Object_Count(), 4);
  EXPECT_EQ(Object_InternalIndex(), 3);
  EXPECT_STREQ(Object_GetName(3), "__KKInternalObject__3");
  EXPECT_STREQ(Object_GetName(1), "<undefined>");
  EXPECT_EQ(Object_FindByName("c"), 2);
  EXPECT_EQ(Object_FindByName("b"), -1);
  EXPECT_EQ(Object_Get(2)->flags & 0xFF,
            OBJECT_VISIBLE | OBJECT_COLLISION_CAPABLE | OBJECT_COLLISION_PREPARED);
}

TEST_F(ObjectLoad, EntryFieldsAndTheSpriteHighBit) {
  struct Case {
    int32_t raw;
    int32_t sprite;
  };
  const Case cases[] = {{-1, -1},
                        {static_cast<int32_t>(0x80000005u), 5},
                        {7, 7},
                        {static_cast<int32_t>(0x90000000u), static_cast<int32_t>(0x90000000u)}};
  for (const Case& c : cases) {
    ObjectDef o = Obj("o");
    o.sprite = c.raw;
    o.visible = false;
    o.solid = o.persistent = o.managed = true;
    o.depth = -20;
    o.mask = 4;
    ASSERT_TRUE(LoadObjects({o}));
    CObjectTQ* r = Object_Get(0);
    EXPECT_EQ(r->sprite, c.sprite) << c.raw;
    EXPECT_EQ(r->flags & 0x9F, OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED | OBJECT_COLLISION_CAPABLE);
    EXPECT_EQ(r->depth, -20);
    EXPECT_EQ(r->mask, 4);
    EXPECT_TRUE(Object_AnyManaged());
  }
}

TEST_F(ObjectLoad, PhysicsBlockOfEitherLayout) {
  ObjectDef o = Obj("p");
  o.physics = {true, true, 2, 0.5f, 0.25f, 7, 0.1f, 0.3f, 0.9f, false, true, {{1, 2}, {3, 4}, {5, 6}}};
  struct Case {
    int32_t version;
    bool block;
    float friction;
    bool awake, kinematic;
  };
  const Case cases[] = {
      {5, false, 0, false, false}, {6, true, 0.2f, true, false}, {9, true, 0.9f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(LoadObjects({o}, c.version));
    CObjectTQ* r = Object_Get(0);
    EXPECT_EQ(r->physicsEnabled, c.block);
    EXPECT_EQ(r->vertexCount, c.block ? 3 : 0);
    EXPECT_EQ(r->physicsFriction, c.friction);
    EXPECT_EQ(r->physicsAwake, c.awake);
    EXPECT_EQ(r->physicsKinematic, c.kinematic);
    if (!c.block) continue;
    EXPECT_EQ(r->physicsShape, 2);
    EXPECT_EQ(r->physicsGroup, 7);
    EXPECT_TRUE(r->physicsSensor);
    EXPECT_FLOAT_EQ(r->physicsAngularDamping, 0.3f);
    EXPECT_EQ(r->physicsPoints[4], 5.0f);
    EXPECT_EQ(r->physicsPoints[5], 6.0f);
  }
}

// Damping the physics layer would refuse for every instance (and Box2D
// asserts on): the object is said to be damaged once and takes no part.
TEST_F(ObjectLoad, PhysicsPropertiesOutOfRangeSwitchPhysicsOff) {
  for (float damping : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 3e38f}) {
    SCOPED_TRACE(damping);
    ObjectDef o = Obj("p");
    o.physics.enabled = true;
    o.physics.linear_damping = damping;
    o.physics.vertices = {{1, 2}, {3, 4}, {5, 6}};
    ConsoleCapture log(DebugConsole);
    ASSERT_TRUE(LoadObjects({o}));
    EXPECT_FALSE(Object_Get(0)->physicsEnabled);
    EXPECT_NE(log.Text().find("OBJT: object 0's physics properties are out of range; its physics is off\n"),
              std::string::npos)
        << log.Text();
  }
}

int g_stepRuns = 0;
CInstance* g_stepSelf = nullptr;
RValue& tql_Object_parent_Step_0(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  ++g_stepRuns;
  g_stepSelf = self;
  return result;
}
TQL_REGISTER_CODE(tql_Object_parent_Step_0);

TEST_F(ObjectLoad, ChildWithoutItsOwnStepRunsTheParents) {
  g_stepRuns = 0;
  g_stepSelf = nullptr;
  CompiledCodeDescriptor descriptor;
  Code_InitCompiledDescriptor(&descriptor);
  const char* names[] = {"tql_Object_parent_Step_0"};
  ASSERT_EQ(Code_LinkCodeEntries(names), 0);
  ObjectDef parent = Obj("parent"), child = Obj("child", 0);
  AddEvent(parent, 3, 0, 0);
  ASSERT_TRUE(LoadObjects({parent, child}));
  CInstance* i = Make(1);
  CEvent* step = Object_Get(1)->GetEvent(3, 0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->owner, 0);
  EXPECT_TRUE(step->Execute(i, i));
  EXPECT_EQ(g_stepRuns, 1);
  EXPECT_EQ(g_stepSelf, i);
  Code_FreeCompiledDescriptor();
}

TEST_F(ObjectLoad, EventsKeepTheirCodeIndexAndOwner) {
  ObjectDef o = Obj("o");
  AddEvent(o, 3, 0, 42);
  AddEvent(o, 8, 64, 43);
  ASSERT_TRUE(LoadObjects({o}));
  CEvent* step = Object_Get(0)->GetEvent(3, 0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->code->index, 42);
  EXPECT_EQ(step->owner, 0);
  EXPECT_EQ(Object_Get(0)->GetEvent(8, 64)->code->index, 43);
  EXPECT_FALSE(Object_Get(0)->HasEvent(3, 1));
}

TEST_F(ObjectLoad, ParentIndexesThatLinkAndThatDoNot) {
  ASSERT_TRUE(LoadObjects({Obj("a"), Obj("b", 0), Obj("c", 100000), Obj("d", -1)}));
  EXPECT_EQ(Object_Get(1)->parent, Object_Get(0));
  EXPECT_NE(Object_Get(0)->children->Find(1), nullptr);
  EXPECT_EQ(Object_Get(2)->parent, nullptr);
  EXPECT_EQ(Object_Get(3)->parent, nullptr);
}

TEST_F(ObjectLoad, ParentAtTheLastObjectIndexLinks) {
  Objects objects(100000);
  objects[99999] = Obj("last");
  objects[0] = Obj("child", 99999);
  ASSERT_TRUE(LoadObjects(objects));
  EXPECT_EQ(Object_Get(0)->parent, Object_Get(99999));
}

TEST_F(ObjectLoad, ChildInheritsStepAndKeepsItsOwnEvents) {
  ObjectDef parent = Obj("parent"), child = Obj("child", 0), grandchild = Obj("grandchild", 1);
  AddEvent(parent, 3, 0, 1);  // Step
  AddEvent(parent, 0, 0, 2);  // Create
  AddEvent(child, 0, 0, 3);
  ASSERT_TRUE(LoadObjects({parent, child, grandchild}));
  EXPECT_EQ(Object_Get(1)->GetEvent(3, 0)->code->index, 1);
  EXPECT_EQ(Object_Get(1)->GetEvent(3, 0)->owner, 0);
  EXPECT_EQ(Object_Get(1)->GetEvent(0, 0)->code->index, 3);
  EXPECT_EQ(Object_Get(1)->GetOwnEvent(3, 0), nullptr);
  EXPECT_EQ(Object_Get(2)->GetEvent(0, 0)->code->index, 3);  // the nearest ancestor wins
}

TEST_F(ObjectLoad, CollisionEventSpreadsToDescendantsOfItsTarget) {
  // 0 collides with 1; 2 is a child of 1 and 3 a child of 2; 4 is a child of
  // 1 with its own collision event with 0 and so keeps it.
  ObjectDef hunter = Obj("hunter"), prey = Obj("prey"), kid = Obj("kid", 1), grandkid = Obj("grandkid", 2);
  ObjectDef other = Obj("other", 1);
  AddEvent(hunter, EVENT_COLLISION, 1, 10);
  AddEvent(hunter, EVENT_COLLISION, 4, 11);
  ASSERT_TRUE(LoadObjects({hunter, prey, kid, grandkid, other}));
  CObjectTQ* h = Object_Get(0);
  EXPECT_EQ(h->GetEvent(EVENT_COLLISION, 2)->code->index, 10);
  EXPECT_EQ(h->GetEvent(EVENT_COLLISION, 3)->code->index, 10);
  EXPECT_EQ(h->GetEvent(EVENT_COLLISION, 4)->code->index, 11);
  // A child of the hunter takes over its collision events.
}

TEST_F(ObjectLoad, ChildTakesOverParentCollisionEvents) {
  ObjectDef hunter = Obj("hunter"), prey = Obj("prey"), pup = Obj("pup", 0);
  AddEvent(hunter, EVENT_COLLISION, 1, 10);
  ASSERT_TRUE(LoadObjects({hunter, prey, pup}));
  EXPECT_EQ(Object_Get(2)->GetEvent(EVENT_COLLISION, 1)->code->index, 10);
}

TEST_F(ObjectLoad, ParentLoopInTheDataIsBrokenInsteadOfHanging) {
  ObjectDef a = Obj("a", 1), b = Obj("b", 0);
  AddEvent(a, 3, 0, 1);
  ASSERT_TRUE(LoadObjects({a, b}));
  int linked = (Object_Get(0)->parent != nullptr) + (Object_Get(1)->parent != nullptr);
  EXPECT_EQ(linked, 1);
  EXPECT_FALSE(Object_Get(0)->IsDescendantOf(0));
}

TEST_F(ObjectLoad, DamagedChunkStopsWithoutReadingPastTheImage) {
  ObjectDef o = Obj("o");
  AddEvent(o, 3, 0, 1);
  o.physics.vertices = {{1, 2}};
  size_t offset = 0, size = 0;
  std::vector<uint8_t> image = ObjectChunkImage({o}, 17, &offset, &size);
  struct Damage {
    size_t cut;     // bytes kept
    int32_t count;  // object count word, 0 to keep it
  };
  const Damage cases[] = {{offset + 12, 0}, {offset + 60, 0}, {image.size(), 0x40000000}};
  for (const Damage& d : cases) {
    std::vector<uint8_t> damaged(image.begin(), image.begin() + static_cast<long>(d.cut));
    if (d.count) std::memcpy(damaged.data() + offset, &d.count, 4);
    Object_Init();
    Object_LoadAll(damaged, offset, size);
    EXPECT_LE(Object_Count(), 2);
  }
}

// Event tables whose offsets point back at words read before (a type list
// reused by every type, lists that are the table itself, two objects on one
// entry) would be read again and again; the load stops at the first reuse.
TEST_F(ObjectLoad, EventListsThatPointAtEachOtherFailTheLoad) {
  ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, 3, 0, 1);
  AddEvent(b, 3, 0, 2);
  size_t offset = 0, size = 0;
  const std::vector<uint8_t> image = ObjectChunkImage({a, b}, 17, &offset, &size);
  auto word = [](std::vector<uint8_t>& bytes, size_t at) -> uint32_t& {
    return *reinterpret_cast<uint32_t*>(bytes.data() + at);
  };
  // Object a's event table: 36 bytes of fields, 48 of physics.
  const uint32_t entryA = *reinterpret_cast<const uint32_t*>(image.data() + offset + 4);
  const size_t table = entryA + 84;
  struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>& bytes, size_t offset, size_t table, decltype(word) word);
  };
  const Damage cases[] = {
      {"every type names the step list",
       [](std::vector<uint8_t>& bytes, size_t, size_t table, decltype(word) word) {
         for (size_t t = 0; t < 3; ++t) word(bytes, table + 4 + 4 * t) = word(bytes, table + 4 + 4 * 3);
       }},
      {"the table is its own list",
       [](std::vector<uint8_t>& bytes, size_t, size_t table, decltype(word) word) {
         word(bytes, table) = 3;
         for (size_t t = 0; t < 3; ++t) word(bytes, table + 4 + 4 * t) = static_cast<uint32_t>(table);
       }},
      {"two objects on one entry",
       [](std::vector<uint8_t>& bytes, size_t offset, size_t, decltype(word) word) {
         word(bytes, offset + 8) = word(bytes, offset + 4);
       }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> damaged = image;
    d.apply(damaged, offset, table, word);
    Object_Init();
    Object_GameData().formatVersion = 17;
    EXPECT_FALSE(Object_LoadAll(damaged, offset, size));
  }
  // The file as written loads.
  Object_Init();
  EXPECT_TRUE(Object_LoadAll(image, offset, size));
}

TEST_F(ObjectLoad, EventListsCoverTheirNumberRanges) {
  ObjectDef a = Obj("a"), b = Obj("b"), c = Obj("c", 0);
  AddEvent(a, 2, 12, 1);  // Alarm 12 has a list
  AddEvent(a, 8, 78, 2);  // Draw 78 has none
  AddEvent(b, 8, 77, 3);
  AddEvent(a, 3, 0, 4);  // Step, inherited by c
  ASSERT_TRUE(LoadObjects({a, b, c}));
  Object_BuildEventLists();
  ObjectEventList alarm = Object_EventList(2, 12);
  ASSERT_EQ(alarm.count, 2);
  EXPECT_EQ(alarm.items[0], 0);
  EXPECT_EQ(alarm.items[1], 2);
  EXPECT_EQ(Object_EventList(8, 78).count, 0);
  EXPECT_EQ(Object_EventList(8, 77).count, 1);
  EXPECT_EQ(Object_EventList(3, 0).count, 2);
  EXPECT_TRUE(Object_CollisionPairs().empty());
}

TEST_F(ObjectLoad, CollisionTrackingMarksDescendants) {
  ASSERT_TRUE(LoadObjects({Obj("a"), Obj("b", 0), Obj("c", 1), Obj("d")}));
  Object_Get(0)->MarkCollisionTracked();
  for (int32_t i : {0, 1, 2}) EXPECT_TRUE(Object_Get(i)->flags & OBJECT_COLLISION_TRACKED) << i;
  EXPECT_FALSE(Object_Get(3)->flags & OBJECT_COLLISION_TRACKED);
}

TEST_F(ObjectLoad, CollisionPairsOnlyInPairMode) {
  ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, EVENT_COLLISION, 1, 1);
  ASSERT_TRUE(LoadObjects({a, b}));
  Object_BuildEventLists();
  EXPECT_TRUE(Object_CollisionPairs().empty());
  EXPECT_TRUE(Object_Get(0)->flags & OBJECT_COLLISION_EVENTS);
  EXPECT_TRUE(Object_Get(1)->flags & OBJECT_COLLISION_EVENTS);
  Object_GameData().featureFlags = 1ull << 57;
  Object_BuildEventLists();
  EXPECT_EQ(Object_CollisionPairs().count((1ull << 32) | 0), 1u);
}

}  // namespace
