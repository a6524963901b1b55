// The object builtins and run-time changes of object definitions.
#include "world/object_builtins.h"

#include <initializer_list>
#include <memory>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "instance_env.h"
#include "support/test_room.h"
#include "world/activation.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"
#include "world/object_lists.h"

namespace {

using datafile::ObjectDef;

class ObjectBuiltins : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    static const bool registered = (Object_RegisterBuiltins(), true);
    (void)registered;
  }

  static double Real(const RValue& v) { return v.real; }
};

TEST_F(ObjectBuiltins, RegisteredWithTheirArgumentCounts) {
  struct Case {
    const char* name;
    int32_t argc;
  };
  const Case cases[] = {{"object_exists", 1},    {"object_is_ancestor", 2}, {"object_set_parent", 2},
                        {"object_add", 0},       {"object_delete", 1},      {"object_event_clear", 3},
                        {"object_event_add", 4}, {"object_get_physics", 1}, {"object_set_persistent", 2}};
  for (const Case& c : cases) {
    int32_t index = Code_Function_FindBuiltin(c.name);
    ASSERT_GE(index, 0) << c.name;
    EXPECT_EQ(g_BuiltinFunctions[index].argumentCount, c.argc) << c.name;
  }
}

TEST_F(ObjectBuiltins, QueriesOfPresentAndMissingObjects) {
  ObjectDef a = Obj("a");
  a.sprite = 3;
  a.solid = true;
  ASSERT_TRUE(LoadObjects({a, std::nullopt, Obj("c", 0), Obj("d", 2)}));
  EXPECT_EQ(CallBuiltin("object_exists", {RValue(1)}).Kind(), VALUE_BOOL);
  EXPECT_EQ(Real(CallBuiltin("object_exists", {RValue(1)})), 0);
  EXPECT_EQ(Real(CallBuiltin("object_exists", {RValue(99)})), 0);  // read quietly
  EXPECT_STREQ(CallBuiltin("object_get_name", {RValue(2)}).Text(), "c");
  EXPECT_EQ(Real(CallBuiltin("object_get_sprite", {RValue(0)})), 3);
  EXPECT_EQ(Real(CallBuiltin("object_get_sprite", {RValue(1)})), -1);
  EXPECT_EQ(Real(CallBuiltin("object_get_solid", {RValue(0)})), 1);
  EXPECT_EQ(Real(CallBuiltin("object_get_visible", {RValue(0)})), 1);
  EXPECT_EQ(Real(CallBuiltin("object_get_parent", {RValue(3)})), 2);
  EXPECT_EQ(Real(CallBuiltin("object_is_ancestor", {RValue(3), RValue(0)})), 1);
  EXPECT_EQ(Real(CallBuiltin("object_is_ancestor", {RValue(0), RValue(0)})), 0);
  EXPECT_EQ(Real(CallBuiltin("object_is_ancestor", {RValue(0), RValue(3)})), 0);
}

TEST_F(ObjectBuiltins, ObjectArgumentsOutOfRangeReport) {
  ASSERT_TRUE(LoadObjects({Obj("a")}));
  EXPECT_EQ(ErrorOf([] { CallBuiltin("object_get_sprite", {RValue(7)}); }),
            "object_get_sprite argument 1 invalid reference to (object)");
}

TEST_F(ObjectBuiltins, AddedObjectsAreInternalAndReturnedAsReferences) {
  ASSERT_TRUE(LoadObjects({Obj("a")}));
  RValue added = CallBuiltin("object_add", {});
  EXPECT_EQ(added.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(added.i64 >> 32), REF_OBJECT);
  EXPECT_EQ(added.i32, 2);
  EXPECT_STREQ(Object_GetName(2), "__KKInternalObject__2");
  EXPECT_EQ(Object_InternalIndex(), 1);
  EXPECT_EQ(Object_Count(), 3);
}

TEST_F(ObjectBuiltins, SetParentRefusesMissingParentsAndCyclesKeepingEvents) {
  ObjectDef a = Obj("a"), b = Obj("b", 0), c = Obj("c", 1);
  AddEvent(a, 3, 0, 1);
  ASSERT_TRUE(LoadObjects({a, b, c, std::nullopt}));
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("object_set_parent", {RValue(1), RValue(3)});
            }),
            "Setting a non-existing parent.");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("object_set_parent", {RValue(0), RValue(2)});
            }),
            "Creating a cycle in the parent relation.");
  EXPECT_EQ(Object_Get(1)->parentIndex, 0);
  EXPECT_NE(Object_Get(1)->GetEvent(3, 0), nullptr);  // refused changes leave the inherited events
  CallBuiltin("object_set_parent", {RValue(1), RValue(-1)});
  EXPECT_EQ(Object_Get(1)->parentIndex, -1);
  EXPECT_EQ(Object_Get(1)->GetEvent(3, 0), nullptr);
}

TEST_F(ObjectBuiltins, SetParentMovesInstancesBetweenAncestorLists) {
  ObjectDef a = Obj("a"), b = Obj("b"), c = Obj("c", 0);
  AddEvent(b, 3, 0, 7);
  ASSERT_TRUE(LoadObjects({a, b, c}));
  CInstance* i = Make(2);
  CallBuiltin("object_set_parent", {RValue(2), RValue(1)});
  EXPECT_EQ(Object_Get(0)->allInstances.count, 0);
  EXPECT_TRUE(Object_Get(1)->allInstances.Contains(i));
  EXPECT_EQ(Object_Get(2)->GetEvent(3, 0)->code->index, 7);
  EXPECT_EQ(Object_EventList(3, 0).count, 2);
  // Clearing the parent takes the instances out of the old ancestors too.
  CallBuiltin("object_set_parent", {RValue(2), RValue(-1)});
  EXPECT_EQ(Object_Get(2)->parent, nullptr);
  EXPECT_EQ(Object_Get(2)->parentIndex, -1);
  EXPECT_FALSE(Object_Get(1)->allInstances.Contains(i));
  EXPECT_EQ(Object_Get(1)->children->count, 0);
  EXPECT_EQ(Object_Get(2)->GetEvent(3, 0), nullptr);
  EXPECT_EQ(Object_EventList(3, 0).count, 1);
  Free(i);
  EXPECT_EQ(Object_Get(1)->allInstances.count, 0);
}

TEST_F(ObjectBuiltins, DeleteRefusesWhileInstancesExist) {
  ObjectDef a = Obj("a"), b = Obj("b", 0);
  AddEvent(a, 3, 0, 1);
  ASSERT_TRUE(LoadObjects({a, b}));
  Object_BuildEventLists();
  CInstance* i = Make(1);  // an instance of the child counts for the parent too
  EXPECT_EQ(ErrorOf([] { CallBuiltin("object_delete", {RValue(0)}); }),
            "Trying to delete an object that still has instances.");
  EXPECT_TRUE(Object_Exists(0));
  Free(i);
  EXPECT_EQ(Real(CallBuiltin("object_delete", {RValue(0)})), 1);
  EXPECT_FALSE(Object_Exists(0));
  EXPECT_EQ(Object_Get(1)->parent, nullptr);
  EXPECT_EQ(Object_Get(1)->GetEvent(3, 0), nullptr);  // no event of the freed record is left behind
  EXPECT_EQ(Object_EventList(3, 0).count, 1);
  EXPECT_EQ(Object_Count(), 3);
  EXPECT_EQ(ErrorOf([] { CallBuiltin("object_delete", {RValue(0)}); }),
            "Trying to delete non-existing object.");
}

TEST_F(ObjectBuiltins, DeleteRefusesWhileAnInstanceIsChangingIntoIt) {
  ASSERT_TRUE(LoadObjects({Obj("a"), Obj("b")}));
  CInstance* i = Make(0);
  ASSERT_TRUE(i->ChangeObject(1));
  EXPECT_FALSE(Object_Delete(1));
  EXPECT_FALSE(Object_Delete(0));
  Instance_ApplyPendingObjectChanges();
  EXPECT_TRUE(Object_Delete(0));
}

TEST_F(ObjectBuiltins, EventClearRebuildsListsOnlyForOwnEvents) {
  ObjectDef a = Obj("a"), b = Obj("b", 0);
  AddEvent(a, 3, 0, 1);
  ASSERT_TRUE(LoadObjects({a, b}));
  CallBuiltin("object_event_clear", {RValue(1), RValue(3), RValue(0)});
  EXPECT_EQ(Object_EventList(3, 0).count, 0);  // b does not own the Step event
  CallBuiltin("object_event_clear", {RValue(0), RValue(3), RValue(0)});
  EXPECT_EQ(Object_EventList(3, 0).count, 2);
}

TEST_F(ObjectBuiltins, IteratorFindsAChangingInstanceThroughBothObjects) {
  ObjectDef a = Obj("a"), b = Obj("b"), c = Obj("c", 1);
  ASSERT_TRUE(LoadObjects({a, b, c}));
  CInstance* i = Make(0);
  CInstance* j = Make(2);
  j->RegisterID();
  ASSERT_TRUE(i->ChangeObject(1));
  auto walk = [](int32_t id) {
    std::vector<KKObjectBase*> seen;
    InstanceIterator it;
    for (InstanceIterator_Begin(&it, id, nullptr, nullptr, false);
         KKObjectBase* o = InstanceIterator_Current(&it); InstanceIterator_Next(&it)) {
      seen.push_back(o);
    }
    return seen;
  };
  EXPECT_EQ(walk(0), std::vector<KKObjectBase*>{i});
  EXPECT_EQ(walk(1), (std::vector<KKObjectBase*>{j, i}));
  EXPECT_EQ(walk(2), std::vector<KKObjectBase*>{j});
  EXPECT_EQ(walk(j->id), std::vector<KKObjectBase*>{j});
  EXPECT_TRUE(walk(7).empty());
  Instance_ApplyPendingObjectChanges();
  EXPECT_TRUE(walk(0).empty());
  EXPECT_EQ(walk(1), (std::vector<KKObjectBase*>{j, i}));
  EXPECT_FALSE(i->Has(INSTANCE_CHANGE_PENDING));
}

TEST_F(ObjectBuiltins, WithStatementsVisitLiveInstancesOfAnObject) {
  ASSERT_TRUE(LoadObjects({Obj("a"), Obj("b", 0)}));
  Instance_InstallHooks();
  CInstance* i = Make(0);
  CInstance* j = Make(1);
  CInstance* dead = Make(1);
  dead->instanceFlags |= INSTANCE_DELETED;
  std::vector<CInstance*> visited;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  for (WithScope with(self, other, RValue(0)); with.Next();) visited.push_back(self);
  EXPECT_EQ(visited, (std::vector<CInstance*>{j, i}));
}

}  // namespace

namespace {

// The pending activation list and the running room's deactivated list.
class IteratorLists : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    room_ = std::make_unique<TestRoom>();
  }
  void TearDown() override {
    Activation_ClearPending();
    // The instances are the test's: the room lets go of them first.
    room_->room->deactivated = RoomInstanceList{};
    room_.reset();
    InstanceTest::TearDown();
  }
  // The room's deactivated list becomes these, in order.
  void Deactivated(const std::vector<CInstance*>& instances) {
    RoomInstanceList& list = room_->room->deactivated;
    list = RoomInstanceList{};
    for (CInstance* i : instances) {
      i->roomPrev = list.tail;
      i->roomNext = nullptr;
      (list.tail ? list.tail->roomNext : list.head) = i;
      list.tail = i;
      ++list.count;
    }
  }
  static std::vector<KKObjectBase*> Walk(int32_t id, bool includeDeactivated) {
    std::vector<KKObjectBase*> seen;
    InstanceIterator it;
    for (InstanceIterator_Begin(&it, id, nullptr, nullptr, includeDeactivated);
         KKObjectBase* o = InstanceIterator_Current(&it); InstanceIterator_Next(&it)) {
      seen.push_back(o);
    }
    return seen;
  }

  std::unique_ptr<TestRoom> room_;
};

TEST_F(IteratorLists, ActivatedAndDeactivatedInstancesFollowTheLists) {
  ASSERT_TRUE(LoadObjects({Obj("a"), Obj("b", 0), Obj("c")}));
  CInstance* live = Make(1);
  CInstance* waking = new CInstance(0, 0, Instance_NextId(), 1, false);
  made_.push_back(waking);
  waking->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  CInstance* other = new CInstance(0, 0, Instance_NextId(), 2, false);
  made_.push_back(other);
  other->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  CInstance* sleeping = new CInstance(0, 0, Instance_NextId(), 0, false);
  made_.push_back(sleeping);
  Activation_AppendPending(other);
  Activation_AppendPending(waking);
  Deactivated({other, sleeping});
  EXPECT_EQ(Walk(0, false), (std::vector<KKObjectBase*>{live, waking}));
  EXPECT_EQ(Walk(0, true), (std::vector<KKObjectBase*>{live, waking, sleeping}));
  Activation_ClearPending();
  EXPECT_EQ(Walk(0, true), (std::vector<KKObjectBase*>{live, sleeping}));
  EXPECT_EQ(Walk(-1, true), std::vector<KKObjectBase*>{});
}

}  // namespace
