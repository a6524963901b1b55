// The start-up lines the object table writes to the consoles.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/errors/console.h"
#include "instance/object_lists.h"
#include "instance_env.h"

namespace {

class RecordingConsole : public tagIConsole {
 public:
  void Output(const char* format, ...) override {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines += text;
  }
  std::string lines;
};

class ObjectConsole : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    savedOutput_ = OutputConsole;
    savedStartup_ = StartupConsole;
    OutputConsole = &output_;
    StartupConsole = &startup_;
  }
  void TearDown() override {
    OutputConsole = savedOutput_;
    StartupConsole = savedStartup_;
    InstanceTest::TearDown();
  }
  RecordingConsole output_, startup_;
  tagIConsole* savedOutput_ = nullptr;
  tagIConsole* savedStartup_ = nullptr;
};

TEST_F(ObjectConsole, LoadAndPrepareReport) {
  datafile::ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, EVENT_COLLISION, 1, 0);
  ASSERT_TRUE(LoadObjects({a, b}));
  EXPECT_EQ(output_.lines.rfind("Collision Event time(microsecs)=", 0), 0u) << output_.lines;
  Object_Prepare();
  EXPECT_EQ(startup_.lines, "Preparing 3 objects:\n");
  output_.lines.clear();
  Object_BuildEventLists();
  EXPECT_NE(
      output_.lines.find(" usecs for 3 object types obj_col_numb=0 physobjcount=0 resizes 0 final size 0\n"),
      std::string::npos)
      << output_.lines;
  EXPECT_EQ(output_.lines.rfind("CreateColPairs took ", 0), 0u);
}

TEST_F(ObjectConsole, PairModeCountsObjectsWithCollisionEvents) {
  datafile::ObjectDef a = Obj("a"), b = Obj("b");
  b.managed = true;
  AddEvent(a, EVENT_COLLISION, 1, 0);
  AddEvent(a, EVENT_COLLISION, 0, 0);
  AddEvent(b, EVENT_COLLISION, 0, 0);
  ASSERT_TRUE(LoadObjects({a, b}));
  Object_BuildEventLists();
  EXPECT_NE(output_.lines.find("physobjcount=2 resizes 0 final size 2\n"), std::string::npos)
      << output_.lines;
  EXPECT_EQ(Object_PairSet().count(0), 1u);  // an object with itself
  EXPECT_EQ(Object_PairSet().count(1ull << 32), 1u);
}

}  // namespace
