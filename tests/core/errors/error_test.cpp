#include "core/errors/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/code/event_names.h"
#include "core/code/host_hooks.h"
#include "core/code/instance_model.h"
#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "core/objects/array.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "error_env.h"

namespace {

std::vector<std::string> g_output;
int g_endedByError = 0;

// The message and stack of the thrown exception struct.
struct Thrown {
  std::string message, script;
  double line = -1;
  std::vector<std::string> stack;
};
Thrown CatchReport(const char* message) {
  Thrown t;
  try {
    Error_Report("%s", message);
    ADD_FAILURE() << "nothing thrown";
  } catch (const KKTQLException& e) {
    EXPECT_STREQ(RValue_GetObject(&e.value)->className, "KKTQLException");
    t.message = ThrownMember(e, "message")->Text();
    t.script = ThrownMember(e, "script")->Text();
    t.line = ThrownMember(e, "line")->real;
    RValue* stack = const_cast<RValue*>(ThrownMember(e, "stacktrace"));
    for (int i = 0; RValue* element = Array_ElementOrNull(stack, i); ++i)
      t.stack.emplace_back(element->Text());
  }
  return t;
}

// The world's names of objects and rooms, as its instance model gives them
// to the runtime (the world's own answers are tested with the world), and
// the host's end of the game by an error.
void StandInNames() {
  InstanceModelHooks& names = Instance_ModelHooks();
  names.objectExists = [](int32_t i) { return i == 5 || i == 3; };
  names.objectName = [](int32_t i) { return i == 5 ? "obj_x" : "obj_wall"; };
  names.roomName = [](int32_t i) { return i == 2 ? "rm_test" : nullptr; };
}

class ErrorReport : public ::testing::Test {
 protected:
  void SetUp() override {
    StandInNames();
    Host_Hooks().endGameByError = [] { ++g_endedByError; };
    g_output.clear();
    g_endedByError = 0;
    Console_SetOutputCallback([](const char* text) { g_output.emplace_back(text); });
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // no dialog may block a test
  }
  void TearDown() override {
    Console_SetOutputCallback(nullptr);
    Instance_ModelHooks() = InstanceModelHooks{};
    Host_Hooks() = HostHooks{};
    VM_DebugHooks() = VMDebugHooks{};
  }

  static std::string LongMessageOf(const char* message) {
    try {
      Error_Report("%s", message);
    } catch (const KKTQLException& e) {
      return ThrownText(e);
    }
    return "(nothing thrown)";
  }

  ErrorEnv env;
};

}  // namespace

TEST_F(ErrorReport, ObjectEventLayoutAndStack) {
  ErrorContext& ctx = Error_Context();
  ctx.eventType = 3;
  ctx.eventNumber = 0;
  ctx.eventObject = 5;
  ctx.eventAction = 0;
  ScriptFrame event("tql_Object_obj_x_Step_0");
  event.Line(4);
  ScriptFrame script("tql_Script_foo");
  script.Line(9);
  EXPECT_EQ(LongMessageOf("bad value"),
            "ERROR in\naction number 1\nof  Step Event0\nfor object obj_x:\n\n\nbad value\n");

  Thrown t = CatchReport("bad 5");
  EXPECT_EQ(t.message, "bad 5");
  EXPECT_EQ(t.script, "tql_Script_foo");
  EXPECT_EQ(t.line, 0.0);
  std::vector<std::string> stack = {"tql_Script_foo (line 9)", "tql_Object_obj_x_Step_0 (line 4)"};
  EXPECT_EQ(t.stack, stack);
}

TEST_F(ErrorReport, ContextsByEventType) {
  ErrorContext& ctx = Error_Context();
  ctx.roomIndex = 2;
  ctx.eventType = -2;
  EXPECT_EQ(LongMessageOf("m"), "FATAL ERROR in Room Creation Code for room rm_test\n\n\nm\n\n");
  ctx.eventType = -1;
  ctx.shaderName = "sh_fog";
  ctx.fragmentShader = true;
  EXPECT_EQ(LongMessageOf("m"),
            "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_fog\n\n\nm\n\n");
  ctx.eventType = 100000;
  ctx.eventNumber = 30;
  ctx.eventObject = 1;
  ctx.eventAction = 2;
  ctx.timelineName = "tl_intro";  // while its moment runs
  EXPECT_EQ(LongMessageOf("m"), "ERROR in\naction number 3\nat time step30\nof time line tl_intro:\n\n\nm\n");
  ctx.timelineName = nullptr;
  EXPECT_EQ(LongMessageOf("m"),
            "ERROR in\naction number 3\nat time step30\nof time line <undefined>:\n\n\nm\n");
  ctx.eventType = 4;
  ctx.eventNumber = 3;
  ctx.eventObject = 9;
  ctx.eventAction = 0;
  EXPECT_EQ(LongMessageOf("m"),
            "ERROR in\naction number 1\nof  Step Eventobj_wall\nfor object <undefined>:\n\n\nm\n");
}

TEST_F(ErrorReport, MessageIsCutAt1024BytesAndTextsAreNeverFormats) {
  std::string longText(2000, 'x');
  EXPECT_EQ(CatchReport(longText.c_str()).message.size(), 1023u);
  try {
    Error_ReportText("100%s %n %d");
    ADD_FAILURE();
  } catch (const KKTQLException& e) {
    EXPECT_STREQ(ThrownMember(e, "message")->Text(), "100%s %n %d");
  }
}

TEST_F(ErrorReport, SuppressedErrorsOnlySetTheFlag) {
  {
    ErrorSuppressGuard quiet;
    EXPECT_NO_THROW(Error_Report("ignored"));
    EXPECT_TRUE(Error_State().occurred);
  }
  EXPECT_FALSE(Error_State().suppressed);
  EXPECT_THROW(Error_Report("raised"), KKTQLException);
}

TEST_F(ErrorReport, OffTheMainThreadAnErrorIsLoggedNotThrown) {
  bool threw = false;
  std::thread worker([&] {
    try {
      Error_Report("worker %d", 1);
    } catch (...) {
      threw = true;
    }
  });
  worker.join();
  EXPECT_FALSE(threw);
  ASSERT_FALSE(g_output.empty());
  EXPECT_EQ(g_output.back(), "ERROR!!! :: worker 1\n");
  EXPECT_FALSE(Error_State().shown);
}

TEST_F(ErrorReport, BeforeGameDataAnErrorIsShownAndEndsTheGameOnce) {
  Error_Context().gameDataLoaded = false;
  Error_Context().eventObject = 5;
  EXPECT_NO_THROW(Error_Report("early"));
  EXPECT_TRUE(Error_State().shown);
  EXPECT_TRUE(Error_State().endingByError);
  EXPECT_EQ(g_endedByError, 1);
  std::string expected = "ERROR in\naction number 1\nof Create Event\nfor object obj_x:\n\n\nearly\n";
  EXPECT_STREQ(Error_State().lastText.Text(), expected.c_str());
  ASSERT_EQ(g_output.size(), 1u);
  EXPECT_EQ(g_output[0], "ERROR!!! :: " + expected + "\n");
  Error_Report("second");  // the game is already ending: not shown again
  EXPECT_EQ(g_output.size(), 1u);
  EXPECT_EQ(g_endedByError, 1);
}

TEST_F(ErrorReport, NoErrorsShowsNoDialogButStillEnds) {
  Error_Context().headless = false;
  Error_Context().noErrors = true;
  Error_Show("text", true);
  EXPECT_EQ(Error_State().dialogText, nullptr);
  EXPECT_EQ(g_endedByError, 1);
}

TEST_F(ErrorReport, DialogTextLayoutAndAbortWithoutADisplay) {
  Error_Context().headless = false;
  int cleared = 0;
  static int* counter = nullptr;
  counter = &cleared;
  Host_Hooks().clearInput = [] { ++*counter; };
  Error_Show("line1\r\n\tx\n\nnext\n\rlast", false);  // Abort is the answer with no display
  std::string rule(43, '_');
  EXPECT_STREQ(Error_State().dialogText, ("\r\n" + rule + "\r\nline1\r\n       x\r\nnext\r\nlast").c_str());
  EXPECT_TRUE(Error_State().dialogMayIgnore);
  EXPECT_EQ(g_endedByError, 1);
  EXPECT_EQ(cleared, 1);
}

TEST_F(ErrorReport, ConnectedDebuggerTakesTheErrorInsteadOfTheDialog) {
  static std::string handed;
  VM_DebugHooks().connected = [] { return true; };
  VM_DebugHooks().errorHalt = [](const char* text) { handed = text; };
  EXPECT_FALSE(Error_FormatDialog("oops", true));
  EXPECT_NE(handed.find("oops"), std::string::npos);
}

TEST(EventNames, Descriptions) {
  StandInNames();
  struct Case {
    int type, number;
    const char* text;
  } cases[] = {
      {0, 0, "Create Event"},
      {2, 4, "Alarm Event for alarm 4"},
      {3, 0, " Step Event0"},
      {4, 3, " Step Eventobj_wall"},
      {5, 65, "Keyboard Event for A-key Key"},
      {5, 200, "Keyboard Event for <unknown> Key"},
      {9, 13, "Key Press Event for <Enter> Key"},
      {10, 100, "Key Release Event for Keypad-4 Key"},
      {6, 60, "Mouse Event for Mouse Wheel Up"},
      {6, 20, "Mouse Event for <unknown>"},
      {7, 7, "Other Event: Animation End"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 62, "Async Event: HTTP"},
      {7, 64, "Async Event: <unknown>"},
      {8, 0, "Draw Event"},
      {12, 0, "<Unknown Event>"},
      {14, 0, "PreCreate Event"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Event_GetDescription(c.type, c.number), c.text);
  EXPECT_STREQ(Key_GetDescription(112), "F1");
  EXPECT_STREQ(Key_GetDescription(123), "F12");
  EXPECT_STREQ(Key_GetDescription(48), "0-key");
  EXPECT_STREQ(Key_GetDescription(111), "Keypad /");
  EXPECT_STREQ(OtherEvent_GetDescription(58), "Animation Update");
  EXPECT_STREQ(AsyncEvent_GetDescription(80), "Audio Playback Ended");
  Instance_ModelHooks() = InstanceModelHooks{};
}
