// Native functions over a test shared object: the three lookup forms, typed
// calls, definitions that reuse a library, load failures and their
// inspection texts, and the pre-graphics start-up call.
#include "shell/extensions/native_functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builtin_set.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/error_env.h"
#include "draw/builtin_call.h"
#include "event_env.h"
#include "io/files/save_area.h"
#include "tests/support/console_capture.h"

namespace {

constexpr const char* kLib = "test_native.so";

class NativeFunctionsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] { DLL_RegisterBuiltins(); }};
    builtins.Ensure();
    saved_ = LoadSave_Roots();
    LoadSave_Roots().gameDirectory = KK_NATIVE_GAME_DIR;
    DLL_Reset();
  }
  void TearDown() override {
    DLL_Reset();
    LoadSave_Roots() = saved_;
    EventTest::TearDown();
  }
  int32_t Define(const char* name, std::vector<bool> types, bool text = false, const char* dll = kLib) {
    std::unique_ptr<bool[]> flags(new bool[types.size() + 1]());
    for (size_t i = 0; i < types.size(); ++i) flags[i] = types[i];
    return DLL_Define(dll, name, 0, static_cast<int32_t>(types.size()), flags.get(), text);
  }
  RValue Run(int32_t index, std::vector<RValue> args) {
    RValue result;
    DLL_Call(nullptr, nullptr, index, static_cast<int32_t>(args.size()), args.data(), &result);
    return result;
  }
  double Number(const char* name) { return Run(Define(name, {}), {}).real; }
  LoadSaveRoots saved_;
  ErrorEnv errors_;
};

TEST_F(NativeFunctionsTest, EachLookupFormFindsItsExport) {
  struct Case {
    const char* name;
    std::vector<bool> types;
    int32_t form;
  } cases[] = {
      {"tn_twice", {false}, 0},
      {"tn_sum3", {false, false, false}, 1},  // "_tn_sum3@24"
      {"tn_mixed", {false, false, true}, 1},  // "_tn_mixed@20"
      {"tn_builtin", {}, 2},
  };
  for (const Case& c : cases) {
    int32_t index = Define(c.name, c.types);
    ASSERT_GE(index, 0) << c.name;
    EXPECT_EQ(DLL_GetFunction(index)->lookupForm, c.form) << c.name;
  }
  EXPECT_EQ(Run(Define("tn_sum3", {false, false, false}), {RValue(1.0), RValue(2.0), RValue(4.0)}).real, 7);
  EXPECT_EQ(Run(Define("tn_mixed", {false, false, true}), {RValue(1.0), RValue(2.0), RValue("abcd")}).real,
            7);
  // The runner-signature form gets the call's own count, whatever was defined.
  Run(Define("tn_builtin", {}), {RValue(1.0), RValue(2.0)});
  EXPECT_EQ(Number("tn_builtin_argc"), 2);
}

TEST_F(NativeFunctionsTest, TypedCallsPassTextsAndNumbersInPlace) {
  int32_t join = Define("tn_join", {true, false, true, false}, true);
  RValue joined = Run(join, {RValue("ab"), RValue(3.0), RValue("cd"), RValue(7.0)});
  ASSERT_EQ(joined.Kind(), VALUE_STRING);
  EXPECT_STREQ(joined.Text(), "ab3cd7");
  RValue empty = Run(Define("tn_null_text", {}, true), {});
  ASSERT_EQ(empty.Kind(), VALUE_STRING);
  EXPECT_STREQ(empty.Text(), "");
  std::vector<RValue> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.emplace_back(static_cast<double>(i));
  EXPECT_EQ(Run(Define("tn_sum16", std::vector<bool>(16, false)), sixteen).real, 136);
}

TEST_F(NativeFunctionsTest, ExternalCallChecksIndexAndCount) {
  int32_t twice = static_cast<int32_t>(Call("external_define", {RValue(kLib), RValue("tn_twice"), RValue(0.0),
                                                                RValue(0.0), RValue(1.0), RValue(0.0)})
                                           .real);
  ASSERT_GE(twice, 0);
  EXPECT_EQ(Call("external_call", {RValue(twice), RValue(21.0)}).real, 42);
  EXPECT_EQ(Call("external_call", {RValue(-1.0)}).real, -1);
  double before = Number("tn_calls");
  EXPECT_EQ(Call("external_call", {RValue(twice), RValue(1.0), RValue(2.0)}).real, 0);
  EXPECT_EQ(Number("tn_calls"), before);
  Call("external_free", {RValue(std::string(KK_NATIVE_GAME_DIR).append(kLib).c_str())});
  EXPECT_EQ(Call("external_call", {RValue(twice), RValue(21.0)}).real, 0);
}

TEST_F(NativeFunctionsTest, ExternalDefineReportsBadShapes) {
  auto define = [&](double count, std::vector<double> types, const char* name = "tn_sum16") {
    std::vector<RValue> args = {RValue(kLib), RValue(name), RValue(0.0), RValue(0.0), RValue(count)};
    for (double t : types) args.emplace_back(t);
    return builtincall::ErrorOf("external_define", args);
  };
  EXPECT_EQ(define(1, {}), "Wrong number of arguments to external_define()");
  EXPECT_EQ(define(5, {0, 0, 1, 0, 0}),
            "DLL functions with more than 4 arguments cannot have string arguments");
  EXPECT_EQ(define(17, std::vector<double>(17, 0)), "DLL functions can have at most 16 arguments");
  EXPECT_EQ(define(5, std::vector<double>(5, 0)), "");
  EXPECT_EQ(define(0, {}, "tn_absent"), "Error defining an external function.");
}

TEST_F(NativeFunctionsTest, DefineRefusesShapesItCannotCall) {
  struct Case {
    std::vector<bool> types;
    const char* text;
  } cases[] = {
      {std::vector<bool>(17, false),
       "ERROR :: DLL_Define :: function tn_sum16 has too many parameters (limit 16) - has 17\n"},
      {{false, false, false, false, true},
       "ERROR :: DLL_Define :: function tn_sum16 has more than 4 parameters and they are not all numbers\n"},
  };
  for (const Case& c : cases) {
    ConsoleCapture debug(DebugConsole);
    EXPECT_EQ(Define("tn_sum16", c.types), -1);
    EXPECT_EQ(debug.Text(), c.text);
  }
  EXPECT_EQ(DLL_LoadCount(), 0);
}

TEST_F(NativeFunctionsTest, OneLibraryLoadsOnceAndRedefinitionKeepsTheIndex) {
  int32_t first = Define("tn_twice", {false});
  Define("tn_sum3", {false, false, false});
  EXPECT_EQ(DLL_LoadCount(), 1);
  EXPECT_EQ(Define("tn_twice", {true}), first);
  EXPECT_EQ(DLL_GetFunction(first)->argumentTypes[0], 1);
}

TEST_F(NativeFunctionsTest, RegisterCallbacksNamesGetTheFourAddresses) {
  Define("tn_RegisterCallbacks", {false, false, false, false});
  EXPECT_EQ(Number("tn_callbacks"), 1);
}

TEST_F(NativeFunctionsTest, LoadFailuresExplainThemselves) {
  std::string dir = KK_NATIVE_GAME_DIR;
  {
    std::ofstream(dir + "empty.so");
    std::ofstream(dir + "short.so") << "tiny";
    std::string pe(128, '\0');
    pe[0] = 'M', pe[1] = 'Z', pe[60] = 64;
    pe.replace(64, 6, std::string("PE\0\0\x4c\x01", 6));  // 32-bit x86
    std::ofstream(dir + "x86.dll", std::ios::binary) << pe;
    std::string elf32(128, '\0');
    elf32.replace(0, 6,
                  "\x7f"
                  "ELF\x01\x01");
    std::ofstream(dir + "elf32.so", std::ios::binary) << elf32;
    std::string arm64 = elf32;
    arm64[4] = 2, arm64[18] = static_cast<char>(183);
    std::ofstream(dir + "arm64.so", std::ios::binary) << arm64;
    std::string dylib(128, '\0');
    dylib.replace(0, 4, "\xcf\xfa\xed\xfe");
    std::ofstream(dir + "mac.so", std::ios::binary) << dylib;
  }
  struct Case {
    const char* dll;
    const char* ends;
  } cases[] = {
      {"missing.so", ". File doesn't exist.\n"},
      {"empty.so", ". The file is empty.\n"},
      {"short.so", ". The file is too small to be a valid DLL.\n"},
      {"x86.dll", ". Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64).\n"},
      {"elf32.so", ". Class mismatch - library is 32-bit, game is 64-bit.\n"},
      {"arm64.so", ". Machine type mismatch - library is type 183 (ARM64), game is type 62 (x64/AMD64).\n"},
      {"mac.so",
       ". The file is not a valid DLL (expected a 0x5a4d signature, got 0xfacf). Looks like a Mac binary "
       "(DyLib).\n"},
      {"../escape.so", ". Libraries load only from the game's folder.\n"},
  };
  for (const Case& c : cases) {
    ConsoleCapture out(OutputConsole);
    EXPECT_EQ(Define("f", {}, false, c.dll), -1) << c.dll;
    std::string text = out.Text();
    EXPECT_EQ(text.rfind("LoadLibraryW(\"", 0), 0u) << text;
    ASSERT_GE(text.size(), std::string(c.ends).size());
    EXPECT_EQ(text.substr(text.size() - std::string(c.ends).size()), c.ends) << text;
  }
  EXPECT_EQ(DLL_InspectFile(dir.c_str()), "Path points to a directory, not a file.");
  EXPECT_EQ(DLL_InspectFile((dir + kLib).c_str()), "");
  ConsoleCapture out(OutputConsole);
  EXPECT_EQ(Define("tn_absent", {false, true}), -1);
  EXPECT_NE(out.Text().find("Could not find function \"tn_absent\""), std::string::npos);
  EXPECT_NE(out.Text().find("with argument types [0, 1]."), std::string::npos);
}

TEST_F(NativeFunctionsTest, AlternativeNamesAreTriedBesideTheNamedFile) {
  std::string dir = KK_NATIVE_GAME_DIR;
  std::string alternative = dir + "libaltlib_x64.so";
  std::remove(alternative.c_str());
  {
    std::ifstream in(dir + kLib, std::ios::binary);
    std::ofstream(alternative, std::ios::binary) << in.rdbuf();
  }
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_GE(Define("tn_twice", {false}, false, "altlib.dll"), 0);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  std::remove(alternative.c_str());
}

TEST_F(NativeFunctionsTest, PreGraphicsCallPassesTheText) {
  ConsoleCapture debug(DebugConsole);
  EXPECT_EQ(Extension_PreGraphicsInit("nothere.so|"
                                      "test_native.so",
                                      "PreGraphicsInitialisation", "hello"),
            0);
  RValue text = Run(Define("tn_pregraphics", {}, true), {});
  EXPECT_STREQ(text.Text(), "hello");
  EXPECT_EQ(Extension_PreGraphicsInit("a.so||b.so", "PreGraphicsInitialisation", ""), -1);
  EXPECT_EQ(debug.pieces.back(), "Failed to initialized extension, tried files: a.so||b.so.\n");
}

TEST_F(NativeFunctionsTest, MachineNames) {
  EXPECT_STREQ(DLL_MachineName(0x14C), "x86/I386");
  EXPECT_STREQ(DLL_MachineName(0xAA64), "ARM64");
  EXPECT_STREQ(DLL_MachineName(0x1234), "Unknown");
}

}  // namespace
