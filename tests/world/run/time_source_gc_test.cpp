// A time source keeps its method callback and its argument copy alive
// through collections for as long as it holds them.
#include <gtest/gtest.h>

#include "core/collector_env.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "world/run/time_source.h"

namespace {

int g_calls = 0;

RValue& CountCall(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_calls;
  return result;
}

class TimeSourceCollectorTest : public CollectorTest {
 protected:
  void TearDown() override {
    TimeSource_Clear();
    CollectorTest::TearDown();
  }
};

TEST_F(TimeSourceCollectorTest, CallbackAndArgumentsLiveAsLongAsTheSource) {
  KKObjectBase* bound = NewStruct();
  KKObjectBase* argument = NewStruct();
  CWeakRef* methodWatch;
  CWeakRef* boundWatch;
  CWeakRef* argumentWatch;
  {
    RValue method;
    Method_CreateValue(&method, CountCall, bound);
    RValue args;
    RValueArray* a = RValue_NewArray(&args, 1);
    RValue_SetObject(&a->items[0], argument);
    methodWatch = Watch(method.obj);
    boundWatch = Watch(bound);
    argumentWatch = Watch(argument);
    auto* source = new CConfigurableTimeSource(TimeSource_GameRoot(), TS_TYPE_CONFIGURABLE);
    TimeSourceConfig config;
    config.period = 1;
    config.units = TS_UNITS_FRAMES;
    config.callback = &method;
    config.callbackArgs = &args;
    config.repetitions = -1;
    ASSERT_TRUE(source->Configure(config));
    source->Start();
    TimeSource_GameRoot()->AddChild(source);
  }
  for (int depth : {0, 3}) CollectTo(depth);
  GC_CollectAll();
  EXPECT_TRUE(Alive(methodWatch));
  EXPECT_TRUE(Alive(boundWatch));
  EXPECT_TRUE(Alive(argumentWatch));
  g_calls = 0;
  TimeSource_Tick(0);
  EXPECT_EQ(g_calls, 1);

  TimeSource_Clear();
  GC_CollectAll();
  EXPECT_FALSE(Alive(methodWatch));
  EXPECT_FALSE(Alive(argumentWatch));
}

}  // namespace
