// Drawing a model: what submit uploads and submits (recorded in place of
// the shader and submit builtins), and a posed two-bone model drawn through
// a skinning shader on llvmpipe and read back.
#include <map>

#include "model_env.h"
#include "screen_env.h"
#include "shader_fixture.h"
#include "skin_fixture.h"

namespace {

// A builtin replaced by a recorder while it lives.
class Replaced {
 public:
  Replaced(const char* name, TQL_BuiltinFunction with) : name_(name) {
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    const char* n = nullptr;
    int32_t count = 0;
    Code_Function_GetInfo(index, &n, &was_, &count);
    Code_Function_Replace(name, with);
  }
  ~Replaced() { Code_Function_Replace(name_, was_); }
  Replaced(const Replaced&) = delete;
  Replaced& operator=(const Replaced&) = delete;

 private:
  const char* name_;
  TQL_BuiltinFunction was_ = nullptr;
};

// What reached the GPU: "upload <first reals>" and "draw <vb> <texture>".
std::vector<std::string> g_calls;
double g_shader = 0;

// The game's global jakhide.
void SetHideFlags(const RValue& flags) {
  RValue* slot = KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindSlot("jakhide"));
  RValue_Assign(slot, &flags);
}
void ClearHideFlags() {
  RValue none;
  RValue_ConstructUndefined(&none);
  SetHideFlags(none);
}

std::string Number(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

class ModelDraw : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_calls.clear();
    g_shader = 0;
    recorders_.emplace_back(std::make_unique<Replaced>(
        "shader_current",
        [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, g_shader); }));
    recorders_.emplace_back(std::make_unique<Replaced>(
        "shader_get_uniform",
        [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 1); }));
    recorders_.emplace_back(std::make_unique<Replaced>("shader_set_uniform_i",
                                                       [](RValue&, CInstance*, CInstance*, int, RValue*) {}));
    recorders_.emplace_back(std::make_unique<Replaced>(
        "shader_set_uniform_f_array", [](RValue&, CInstance*, CInstance*, int, RValue* a) {
          std::string s = "upload";
          // The first real of (at most) the first three bones.
          for (int32_t i = 0; i < a[1].array->length && i < 24; i += 8)
            s += " " + Number(tql::Real(a[1].array->items[i]));
          g_calls.push_back(s);
        }));
    recorders_.emplace_back(std::make_unique<Replaced>("sprite_get_texture",
                                                       [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
                                                         RValue_AssignReal(&r, tql::Real(a[0]) * 100);
                                                       }));
    recorders_.emplace_back(
        std::make_unique<Replaced>("vertex_submit", [](RValue&, CInstance*, CInstance*, int, RValue* a) {
          g_calls.push_back("draw " + Number(tql::Real(a[0])) + " " + Number(tql::Real(a[2])));
        }));
  }
  void TearDown() override {
    recorders_.clear();
    ClearHideFlags();
    ModelTest::TearDown();
  }
  // A model of `parts` parts whose vertex buffers are the numbers 10, 11, ...
  static RValue ModelOfParts(int parts, const RValue& pack) {
    RValue m = NewModel();
    std::vector<double> vb;
    for (int i = 0; i < parts; ++i) vb.push_back(10 + i);
    SetMember(m, "vBuff", Numbers(vb));
    SetMember(m, "texPack", pack);
    return m;
  }
  static void Hide(const RValue& flags) { SetHideFlags(flags); }

  std::vector<std::unique_ptr<Replaced>> recorders_;
};

// A sample of n bones whose first real is the bone's number.
RValue Numbered(int n) {
  std::vector<double> v(static_cast<size_t>(8 * n), 0);
  for (int b = 0; b < n; ++b) v[static_cast<size_t>(8 * b)] = b;
  return ModelTest::Numbers(v);
}

TEST_F(ModelDraw, AnUnpartitionedModelUploadsBeforeEveryDrawnPart) {
  const RValue m = ModelOfParts(3, Numbers({7, -1}));
  const RValue pose = Numbered(2);
  Hide(Numbers({0, 1}));
  g_shader = 2;
  Call(m, "submit", {pose});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"upload 0 1", "draw 10 700", "upload 0 1", "draw 12 700"}))
      << "part 1 hidden, part 2 takes pack entry 0";

  // Flags that hide nothing: false, 0, 2, and none past the list's end.
  for (RValue flags : {Numbers({0, 2}), RValue(1.0)}) {
    g_calls.clear();
    Hide(flags);
    Call(m, "submit", {pose});
    EXPECT_EQ(g_calls.size(), 6u);
  }
  g_calls.clear();
  Hide(tql::NewArray({RValue(false), RValue(true)}));
  Call(m, "submit", {pose});
  EXPECT_EQ(g_calls.size(), 4u) << "true hides like 1";

  // No sample, or no shader: every part through vbuff_draw, flags ignored.
  Hide(Numbers({1, 1, 1}));
  g_calls.clear();
  CallGlobalMethod("pmf_model_submit", {m});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 10 700", "draw 11 -1", "draw 12 700"}));
  g_calls.clear();
  g_shader = -1;
  CallGlobalMethod("pmf_model_submit", {m, pose});
  EXPECT_EQ(g_calls.size(), 3u);

  // With the wrapper's explicit undefined the posed path runs with it.
  g_shader = 2;
  g_calls.clear();
  Hide(Numbers({}));
  CallGlobalMethod("pmf_model_submit", {m, RValue_Undefined});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 10 700", "draw 11 -1", "draw 12 700"}));

  // A model without parts draws nothing.
  g_calls.clear();
  Call(NewModel(), "submit", {pose});
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ModelDraw, APartitionedModelUploadsASubRigWhenItChanges) {
  const RValue m = ModelOfParts(5, Numbers({}));
  // Sub-rig 0 holds global bones 3 and 1; sub-rig 1 holds bone 2.
  SetMember(m, "subRigs", tql::NewArray({Numbers({3, 1}), Numbers({2})}));
  SetMember(m, "subRigIndex", Numbers({0, 0, 0, 1, 0}));
  g_shader = 1;
  Call(m, "submit", {Numbered(4)});
  // The scratch sample keeps what the larger sub-rig left beyond the smaller one.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"upload 3 1 0", "draw 10 -1", "draw 11 -1", "draw 12 -1",
                                               "upload 2 1 0", "draw 13 -1", "upload 3 1 0", "draw 14 -1"}));

  // A sub-rig of more than 16 bones grows the scratch sample.
  std::vector<double> many;
  for (int b = 0; b < 20; ++b) many.push_back(19 - b);
  SetMember(m, "subRigs", tql::NewArray({Numbers(many), Numbers({0})}));
  g_calls.clear();
  Call(m, "submit", {Numbered(20)});
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].substr(0, 15), "upload 19 18 17");
  EXPECT_EQ(Builtin("array_length", {*GlobalValue("PMFtempSample")}).real, 160);
}

// ---- On the renderer -------------------------------------------------------

class ModelOnScreen : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    screen_.Open();
    datafile::ShaderDef def;
    def.name = "skin";
    def.type = 2;
    def.attributes = {"in_POSITION", "in_COLOR0", "in_COLOR1"};
    ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), kSkinVertex, kColourPixel, &def));
    gfxtest::LoadShaderChunk({def}, &image_);
  }
  void TearDown() override {
    ClearHideFlags();
    screen_.Close();
    ModelTest::TearDown();
  }
  void Clear() {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
  }

  TextureScreen screen_;
  std::vector<uint8_t> image_;
};

TEST_F(ModelOnScreen, APosedModelMovesItsVerticesAndHiddenPartsVanish) {
  constexpr uint32_t kRed = gfxtest::Rgba(220, 20, 20), kGreen = gfxtest::Rgba(20, 220, 20);
  constexpr uint32_t kBlack = gfxtest::Rgba(0, 0, 0);
  pmf_file::Model source;
  source.parts = {Square(0, 0, 8, kRed, 1), Square(16, 16, 8, kGreen, 0)};
  source.nodes = {NodeAt(0, 0, 0, 0, false), NodeAt(0, 0, 0, 0, true)};
  const RValue m = LoadBytes(pmf_file::write_model(source), "pose.pmf");
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  Shader_SetPending(Shader_Get(0));
  Shader_ApplyPending();
  // Bone 1 moves 12 to the right; bone 0 stays.
  const RValue pose = Numbers({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 6, 0, 0, 0});

  Call(m, "submit", {pose});
  EXPECT_EQ(screen_.Pixel(4, 4), kBlack) << "the red square left its bind place";
  EXPECT_EQ(screen_.Pixel(16, 4), kRed);
  EXPECT_EQ(screen_.Pixel(20, 20), kGreen);

  Clear();
  SetHideFlags(Numbers({0, 1}));
  Call(m, "submit", {pose});
  EXPECT_EQ(screen_.Pixel(16, 4), kRed);
  EXPECT_EQ(screen_.Pixel(20, 20), kBlack) << "the green part is hidden";
}

}  // namespace
