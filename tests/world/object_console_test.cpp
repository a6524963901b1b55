// The start-up lines the object table writes to the consoles.
#include <optional>
#include <string>

#include "instance_env.h"
#include "tests/support/console_capture.h"
#include "world/object_lists.h"

namespace {

class ObjectConsole : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    output_.emplace(OutputConsole);
    startup_.emplace(StartupConsole);
  }
  void TearDown() override {
    startup_.reset();
    output_.reset();
    InstanceTest::TearDown();
  }
  std::optional<ConsoleCapture> output_, startup_;
};

TEST_F(ObjectConsole, LoadAndPrepareReport) {
  datafile::ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, EVENT_COLLISION, 1, 0);
  ASSERT_TRUE(LoadObjects({a, b}));
  EXPECT_EQ(output_->Text().rfind("Collision Event time(microsecs)=", 0), 0u) << output_->Text();
  Object_Prepare();
  EXPECT_EQ(startup_->Text(), "Preparing 3 objects:\n");
  output_->pieces.clear();
  Object_BuildEventLists();
  EXPECT_NE(output_->Text().find(
                " usecs for 3 object types obj_col_numb=0 physobjcount=0 resizes 0 final size 0\n"),
            std::string::npos)
      << output_->Text();
  EXPECT_EQ(output_->Text().rfind("CreateColPairs took ", 0), 0u);
}

TEST_F(ObjectConsole, PairModeCountsObjectsWithCollisionEvents) {
  datafile::ObjectDef a = Obj("a"), b = Obj("b");
  b.managed = true;
  AddEvent(a, EVENT_COLLISION, 1, 0);
  AddEvent(a, EVENT_COLLISION, 0, 0);
  AddEvent(b, EVENT_COLLISION, 0, 0);
  ASSERT_TRUE(LoadObjects({a, b}));
  Object_BuildEventLists();
  EXPECT_NE(output_->Text().find("physobjcount=2 resizes 0 final size 2\n"), std::string::npos)
      << output_->Text();
  EXPECT_EQ(Object_CollisionPairs().count(0), 1u);  // an object with itself
  EXPECT_EQ(Object_CollisionPairs().count(1ull << 32), 1u);
}

}  // namespace
