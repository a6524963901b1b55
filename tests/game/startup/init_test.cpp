// The Init file's global script: its twelve steps in order, the pad slot
// from real (virtual) controllers, and the models folder that model_load
// is called with.
#include <gtest/gtest.h>

#include "core/code/builtin_args.h"
#include "core/code/builtin_variables.h"
#include "draw/graphics/vertex_buffer.h"
#include "startup_env.h"

namespace {

constexpr double kAppSurface = 7;

// The window, surface, render-state and seed builtins, each call recorded
// with its arguments.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
std::string ArgsText(int argc, RValue* args) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    char* text = RValue_ToText(&args[i]);
    if (i) s += ',';
    s += text ? text : "?";
    String_Free(text);
  }
  return s;
}
#define RECORDING(name)                                                                                   \
  {                                                                                                       \
#name, [](RValue&, CInstance*, CInstance*, int argc,                                                  \
              RValue* args) { Calls().push_back(std::string(#name) + "(" + ArgsText(argc, args) + ")"); } \
  }

class InitScript : public StartUpTest {
 protected:
  void InstallStandIns() override {
    standIns_.Install({RECORDING(randomize), RECORDING(window_set_size), RECORDING(window_set_position),
                       RECORDING(surface_resize), RECORDING(gpu_set_ztestenable),
                       RECORDING(gpu_set_zwriteenable), RECORDING(gpu_set_alphatestenable),
                       RECORDING(gpu_set_alphatestref), RECORDING(gpu_set_tex_repeat)});
    Variable_BuiltIn_Register(
        "application_surface",
        [](CInstance*, int32_t, RValue* out) {
          RValue_AssignReal(out, kAppSurface);
          return true;
        },
        nullptr);
    Calls().clear();
  }
  void SetUp() override {
    StartUpTest::SetUp();
    WriteText("english.lang", R"({"language_id": "en", "hello": "Hello"})");
    WriteText("italiano.lang", R"({"language_id": "it", "hello": "Ciao"})");
    lang_.Set("it_IT.UTF-8");
    StartPads();
  }
  static double Num(const char* name) { return tql::Real(*GlobalValue(name)); }

  LanguageEnv lang_;
};

TEST_F(InitScript, StepsRunInOrderAndWriteTheDefaults) {
  Run(tql_GlobalScript_Init, {});
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "randomize()", "window_set_size(960,720)", "window_set_position(64,64)",
                         "surface_resize(7,960,720)", "gpu_set_ztestenable(1)", "gpu_set_zwriteenable(1)",
                         "gpu_set_alphatestenable(1)", "gpu_set_alphatestref(40)", "gpu_set_tex_repeat(1)"}));
  EXPECT_EQ(Num("gp"), 4);  // no pad
  EXPECT_EQ(Num("fog_begin"), 32);
  EXPECT_EQ(Num("fog_end"), 200);
  EXPECT_EQ(Num("VW"), 960);
  EXPECT_EQ(Num("VH"), 720);
  EXPECT_EQ(GlobalValue("door_panel")->Kind(), static_cast<uint32_t>(VALUE_BOOL));
  EXPECT_EQ(Num("door_panel"), 0);
  EXPECT_EQ(Num("deaths"), 0);
  EXPECT_STREQ(GlobalValue("dir")->Text(), "models\\");
  EXPECT_EQ(GlobalValue("dir")->str->ByteLength(), 7);
  // The languages started and the system's one is current.
  EXPECT_EQ(Num("lang_index"), 1);
  EXPECT_STREQ(Run(tql_Script_T, {RValue("hello")}).Text(), "Ciao");
  for (const auto& [name, script] :
       {std::pair<const char*, TQL_CompiledFunction>{"InitModels", tql_Script_InitModels},
        std::pair<const char*, TQL_CompiledFunction>{"model_load", tql_Script_model_load}}) {
    CScriptRef* method = Value_GetMethod(GlobalValue(name));
    ASSERT_NE(method, nullptr) << name;
    EXPECT_EQ(method->compiledEntry, script);
    EXPECT_EQ(RValue_GetObject(&method->boundSelf), Object_GlobalObject());
  }
}

TEST_F(InitScript, TheHighestConnectedPadWins) {
  AttachPad();
  AttachPad();
  AttachPad();
  PadsChanged();
  DetachPad(1);  // slots 0 and 2 stay
  PadsChanged();
  ASSERT_EQ(Call("gamepad_is_connected", {RValue(1)}).real, 0);
  ASSERT_EQ(Call("gamepad_is_connected", {RValue(2)}).real, 1);
  Run(tql_GlobalScript_Init, {});
  EXPECT_EQ(Num("gp"), 2);
}

TEST_F(InitScript, TheModelsFolderNamesTheFolderOnDisk) {
  Run(tql_GlobalScript_Init, {});
  PlaceDirector();
  WriteText("models/mod_door.obj", "v 0 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n");
  const RValue file = tql::Add(*GlobalValue("dir"), RValue("mod_door.obj"));
  const RValue buffer = CallGlobalMethod("model_load", {file});
  VertexBuffer* vb = VertexBuffer_Get(RValue_AsInt32(&buffer));
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->vertexCount, 3);
}

}  // namespace
