// An error raised while byte code runs names the frame it was raised in:
// the code's name, and with the game's debug data the script's line and
// its text; the action number of an object event's code is the number at
// the end of the name the debug data gives it.
#include <string>

#include "error_env.h"
#include "vm_env.h"

namespace {

struct FrameRaised {
  std::string longMessage, script;
  double line = -1;
};

class VMErrorFrameTest : public VMTest {
 protected:
  static FrameRaised RunAndCatch(VMProgram& program, const char* entry) {
    FrameRaised raised;
    try {
      program.Run(entry);
      ADD_FAILURE() << "nothing raised";
    } catch (const KKTQLException& e) {
      raised.longMessage = ThrownText(e);
      raised.script = ThrownMember(e, "script")->Text();
      raised.line = ThrownMember(e, "line")->real;
    }
    return raised;
  }
};

// "x = 1;" then "y = 7 div 0;": the interpreter's own error on line 2,
// which starts at code point 7 of the source.
constexpr char kFailingSource[] = "x = 1;\ny = 7 div 0;";

VMProgram::Entry FailingEntry(const char* name, bool withDebugData, const char* source = kFailingSource) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V).Popz(VmType::V);
  const int32_t line2 = static_cast<int32_t>(a.Offset());
  a.PushI(7).PushI(0).Div(VmType::I, VmType::I).Popz(VmType::I);
  a.PushI(0).Ret(VmType::I);
  VMProgram::Entry e{name, a.Finish()};
  if (withDebugData) {
    e.positions = {{0, 0}, {line2, 7}};
    e.source = source;
  }
  return e;
}

std::string FrameContext(int action, const char* message = "DoDiv :: Divide by zero") {
  return "ERROR in\naction number " + std::to_string(action) +
         "\nof Create Event\nfor object <undefined>:\n\n\n" + message + "\n";
}

TEST_F(VMErrorFrameTest, WithoutDebugDataTheErrorNamesTheCode) {
  VMProgram program({FailingEntry("tql_Object_obj_lamp_Step_2", false)});
  const FrameRaised r = RunAndCatch(program, "tql_Object_obj_lamp_Step_2");
  EXPECT_EQ(r.longMessage, FrameContext(1) + "at tql_Object_obj_lamp_Step_2\n");
  EXPECT_EQ(r.script, "tql_Object_obj_lamp_Step_2");
  EXPECT_EQ(r.line, 0);
}

TEST_F(VMErrorFrameTest, WithDebugDataTheErrorNamesTheLineAndItsText) {
  VMProgram program({FailingEntry("tql_Object_obj_lamp_Step_2", true)});
  const FrameRaised r = RunAndCatch(program, "tql_Object_obj_lamp_Step_2");
  // An object event's code: the action number is the one its name ends in.
  EXPECT_EQ(r.longMessage, FrameContext(2) + " at tql_Object_obj_lamp_Step_2 (line 2) - y = 7 div 0;\n");
  EXPECT_EQ(r.script, "tql_Object_obj_lamp_Step_2");
  EXPECT_EQ(r.line, 2);
  VMProgram script({FailingEntry("tql_Script_lamp_on", true)});
  EXPECT_EQ(RunAndCatch(script, "tql_Script_lamp_on").longMessage,
            FrameContext(1) + " at tql_Script_lamp_on (line 2) - y = 7 div 0;\n");
}

// A "#line" directive names the file and line of the stretch after it: the
// line counts on from it, and the action number comes from the file's name.
TEST_F(VMErrorFrameTest, ALineDirectiveGivesTheLineAndTheNameOfTheAction) {
  // The directive is line 2; the failing division, at code point 43, line 3.
  VMProgram::Entry e =
      FailingEntry("shared_code", true, "x = 1;\n#line tql_Object_obj_lamp_Step_5 40\ny = 7 div 0;");
  e.positions.back().second = 43;
  VMProgram program({e});
  const FrameRaised r = RunAndCatch(program, "shared_code");
  EXPECT_EQ(r.longMessage, FrameContext(5) + " at shared_code (line 41) - y = 7 div 0;\n");
  EXPECT_EQ(r.line, 41);
}

// An error a builtin raises while byte code calls it: the script named is
// the builtin's (the innermost stack-trace frame), at the byte code's line.
TEST_F(VMErrorFrameTest, ABuiltinsErrorIsNamedAtTheLineThatCalledIt) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V).Popz(VmType::V);
  const int32_t line2 = static_cast<int32_t>(a.Offset());
  a.Call("vm_fail", 0).Popz(VmType::V);
  a.PushI(0).Ret(VmType::I);
  VMProgram::Entry e{"tql_Script_lamp_on", a.Finish()};
  e.positions = {{0, 0}, {line2, 7}};
  e.source = "x = 1;\ny = vm_fail();";
  VMProgram program({e});
  const FrameRaised r = RunAndCatch(program, "tql_Script_lamp_on");
  EXPECT_EQ(r.longMessage, FrameContext(1, "failed on purpose") + " at vm_fail (line 2) - y = vm_fail();\n");
  EXPECT_EQ(r.script, "vm_fail");
  EXPECT_EQ(r.line, 2);
}

// The frame is the innermost one: an error two calls down names the callee.
TEST_F(VMErrorFrameTest, TheInnermostFrameIsNamed) {
  Asm middle, outer;
  middle.Call("tql_Script_lamp_fail", 0).Ret(VmType::V);
  outer.Call("tql_Script_lamp_middle", 0).Ret(VmType::V);
  VMProgram program({FailingEntry("tql_Script_lamp_fail", true),
                     {"tql_Script_lamp_middle", middle.Finish()},
                     {"tql_Script_lamp_outer", outer.Finish()}});
  const FrameRaised r = RunAndCatch(program, "tql_Script_lamp_outer");
  EXPECT_EQ(r.longMessage, FrameContext(1) + " at tql_Script_lamp_fail (line 2) - y = 7 div 0;\n");
  EXPECT_EQ(r.line, 2);
}

// Once the byte code has returned, an error names no frame.
TEST_F(VMErrorFrameTest, AfterTheRunNoFrameIsNamed) {
  VMProgram program({FailingEntry("tql_Script_lamp_on", true)});
  RunAndCatch(program, "tql_Script_lamp_on");
  try {
    Error_Report("failed on purpose");
    ADD_FAILURE();
  } catch (const KKTQLException& e) {
    EXPECT_EQ(ThrownText(e), FrameContext(1, "failed on purpose"));
    EXPECT_EQ(ThrownMember(e, "script")->Text(), std::string("unknown"));
  }
}

}  // namespace
