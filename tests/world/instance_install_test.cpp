// The instance model's first-match walk over an object: the same instance,
// in the same order of lists, as gathering the lists whole and searching.
#include "world/instance_install.h"

#include <initializer_list>
#include <vector>

#include "core/code/instance_model.h"
#include "core/errors/error_context.h"
#include "core/values/js_conversions.h"
#include "instance_env.h"
#include "world/activation.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

// The pending (de)activation list becomes these, in order.
void PendingActivations(std::initializer_list<CInstance*> instances) {
  Activation_ClearPending();
  for (CInstance* i : instances) Activation_AppendPending(i);
}

class FirstLiveOfObject : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_TRUE(LoadObjects({Obj("parent"), Obj("child", 0), Obj("other")}));
    Instance_InstallHooks();
  }

  // The answer of the first-match hook, checked against the gathering walk.
  KKObjectBase* First(int32_t objectIndex) {
    InstanceModelHooks& h = Instance_ModelHooks();
    auto walk = h.firstOfObject;
    EXPECT_NE(walk, nullptr);
    h.firstOfObject = nullptr;
    KKObjectBase* gathered = Instance_FirstLiveOfObject(objectIndex);
    h.firstOfObject = walk;
    KKObjectBase* found = Instance_FirstLiveOfObject(objectIndex);
    EXPECT_EQ(found, gathered);
    return found;
  }
};

TEST_F(FirstLiveOfObject, SkipsWhatIsNotLiveAndFollowsTheListOrder) {
  CInstance* a = Make(0);
  CInstance* b = Make(1);  // a child counts for its parent
  CInstance* c = Make(2);
  EXPECT_EQ(First(0), a);
  EXPECT_EQ(First(1), b);
  EXPECT_EQ(First(7), nullptr);  // no such object

  const struct {
    const char* name;
    uint32_t flags;
  } gone[] = {{"deleted", INSTANCE_FLAG_DELETED},
              {"deactivated", INSTANCE_FLAG_DEACTIVATED},
              {"destroy deferred", INSTANCE_FLAG_DESTROY_DEFERRED}};
  for (const auto& g : gone) {
    SCOPED_TRACE(g.name);
    a->SetFlag(g.flags, true);
    EXPECT_EQ(First(0), b);
    b->SetFlag(g.flags, true);
    EXPECT_EQ(First(0), nullptr);
    // The pending lists come after allInstances, change list first.
    PendingActivations({a, c});
    EXPECT_EQ(First(0), nullptr);  // a is still out of play
    a->SetFlag(g.flags, false);
    EXPECT_EQ(First(0), a);
    PendingActivations({});
    b->SetFlag(g.flags, false);
  }

  // The object-change list comes before the activation list: c waits on
  // the first, d (moved the same way, then taken off it) on the second.
  CInstance* d = Make(2);
  ASSERT_TRUE(c->ChangeObject(0));
  ASSERT_TRUE(d->ChangeObject(0));
  ASSERT_EQ(Instance_PendingObjectChanges().count, 2);
  Instance_PendingObjectChanges().count = 1;
  PendingActivations({d});
  a->SetFlag(INSTANCE_FLAG_DELETED, true);
  b->SetFlag(INSTANCE_FLAG_DELETED, true);
  EXPECT_EQ(First(0), c);
  c->SetFlag(INSTANCE_FLAG_DELETED, true);
  EXPECT_EQ(First(0), d);
}

// method()'s context by id starts where the with-statement's walk starts:
// an instance waiting on the (de)activation list counts there only while it
// is still in the room's deactivated list.
TEST_F(FirstLiveOfObject, AContextByIdIsWhereTheWithWalkStarts) {
  auto select = Instance_ModelHooks().selectFirst;
  ASSERT_NE(select, nullptr);
  CInstance* a = Make(1);
  CInstance* self = Make(2);
  a->objectRecord->RemoveInstance(a);  // as a deactivated instance is
  PendingActivations({a});
  EXPECT_EQ(select(0, nullptr, nullptr), nullptr);
  a->SetFlag(INSTANCE_IN_DEACTIVATED_LIST, true);
  EXPECT_EQ(select(0, nullptr, nullptr), a);
  EXPECT_EQ(select(-1, self, a), self);
  EXPECT_EQ(select(-2, self, a), a);
  EXPECT_EQ(select(-5, self, a), Object_GlobalObject());
  EXPECT_EQ(select(7, self, a), nullptr);  // no such object
  PendingActivations({});
  a->SetFlag(INSTANCE_IN_DEACTIVATED_LIST, false);
  a->objectRecord->AddInstance(a);
}

// What the instance model lends the value layer and the error texts: an
// instance held as an object value converts to its id, an error names the
// object by its index, and the event that runs and the current room are
// the error's context.
TEST_F(FirstLiveOfObject, AnInstanceValueConvertsToItsIdAndErrorsNameTheObjectAndEvent) {
  CInstance* a = Make(1);
  RValue held;
  held.kind = VALUE_OBJECT;
  held.flags = 0;
  held.obj = a;
  RValue number;
  ASSERT_EQ(JS_ToNumber(&number, &held, false), JS_OK);
  EXPECT_EQ(number.real, static_cast<double>(a->id));
  EXPECT_STREQ(Instance_ObjectName(1), "child");
  EXPECT_STREQ(Instance_ObjectName(9), "<undefined>");
  const CurrentEventState saved = Event_Current();
  Event_Current().type = 3;
  Event_Current().number = 1;
  Event_Current().object = 2;
  Runner_Globals().currentRoom = 4;
  ErrorContext context;
  ASSERT_NE(Instance_ModelHooks().currentEvent, nullptr);
  Instance_ModelHooks().currentEvent(&context);
  Event_Current() = saved;
  EXPECT_EQ(context.eventType, 3);
  EXPECT_EQ(context.eventNumber, 1);
  EXPECT_EQ(context.eventObject, 2);
  EXPECT_EQ(context.eventAction, 0);
  EXPECT_EQ(context.roomIndex, 4);
  EXPECT_EQ(Instance_ModelHooks().roomName, Room_GetName);
}

}  // namespace
