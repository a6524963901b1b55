// The fx_ and layer_ fx builtins: their error texts, FX objects by name,
// parameters by name, single-layer mode and effects on layers.
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/array.h"
#include "effects_env.h"

namespace effectstest {
namespace {

class FxBuiltinsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    LoadFilter("tint_shader");
    PutInfo("tint", R"({"name": "tint", "type": "filter", "parameters": [
        {"name": "g_Mix", "type": "float", "elements": 1, "default": 1},
        {"name": "g_Steps", "type": "int", "elements": 2, "defaults": [3, 4]}]})");
    fx_ = CallBuiltin("fx_create", {RValue("tint")});
    ASSERT_TRUE(EffectsManager::IsEffectValue(&fx_));
  }
  void TearDown() override {
    fx_ = RValue();
    EffectsTest::TearDown();
  }
  std::vector<double> Numbers(const RValue& v) {
    std::vector<double> out;
    if (v.Kind() != VALUE_ARRAY) return out;
    for (int32_t k = 0; k < v.array->length; ++k) {
      const RValue& e = v.array->items[k];
      out.push_back(e.Kind() == VALUE_INT32 ? e.i32 : e.real);
    }
    return out;
  }
  static double Number(const RValue& v) { return v.Kind() == VALUE_INT32 ? v.i32 : v.real; }

  RValue fx_;
};

TEST_F(FxBuiltinsTest, WrongArgumentsRaiseTheirTexts) {
  struct Case {
    const char* name;
    int argc;
    const char* message;
  };
  const Case counts[] = {
      {"fx_create", 0, "fx_create() - wrong number of arguments"},
      {"fx_get_name", 2, "fx_get_name() - wrong number of arguments"},
      {"fx_get_parameter_names", 0, "fx_get_parameter_names() - wrong number of arguments"},
      {"fx_get_parameter", 1, "fx_get_parameter() - wrong number of arguments"},
      {"fx_get_parameters", 2, "fx_get_parameters() - wrong number of arguments"},
      {"fx_get_single_layer", 0, "fx_get_single_layer() - wrong number of arguments"},
      {"fx_set_parameter", 2, "fx_set_parameter() - wrong number of arguments"},
      {"fx_set_parameters", 1, "fx_set_parameters() - wrong number of arguments"},
      {"fx_set_single_layer", 1, "fx_set_single_layer() - wrong number of arguments"},
      {"layer_set_fx", 1, "layer_set_fx() - wrong number of arguments"},
      {"layer_get_fx", 2, "layer_get_fx() - wrong number of arguments"},
      {"layer_clear_fx", 0, "layer_clear_fx() - wrong number of arguments"},
      {"layer_enable_fx", 1, "layer_enable_fx() - wrong number of arguments"},
      {"layer_fx_is_enabled", 0, "layer_fx_is_enabled() - wrong number of arguments"},
  };
  for (const Case& c : counts) EXPECT_EQ(ErrorOfCount(c.name, c.argc), c.message) << c.name;
  // A number where an FX object belongs.
  const Case kinds[] = {
      {"fx_get_name", 1, "fx_get_name() - parameter should be an FX object"},
      {"fx_get_parameter_names", 1, "fx_get_parameter_names() - parameter should be an FX object"},
      {"fx_get_parameter", 2, "fx_get_parameter() - first parameter should be an FX object"},
      {"fx_get_parameters", 1, "fx_get_parameters() - parameter should be an FX object"},
      {"fx_get_single_layer", 1, "fx_get_single_layer() - parameter should be an FX object"},
      {"fx_set_parameter", 3, "fx_set_parameter() - first parameter should be an FX object"},
      {"fx_set_parameters", 2, "fx_set_parameters() - first parameter should be an FX object"},
      {"fx_set_single_layer", 2, "fx_set_single_layer() - first parameter should be an FX object"},
      {"layer_set_fx", 2, "layer_set_fx() - second parameter should be an FX object"},
  };
  for (const Case& c : kinds) EXPECT_EQ(ErrorOfCount(c.name, c.argc), c.message) << c.name;
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("fx_set_parameters", {fx_, RValue(3.0)});
            }),
            "fx_set_parameters() - second parameter should be a parameter struct");
}

TEST_F(FxBuiltinsTest, UnknownEffectsGiveMinusOne) {
  // A filter whose shader is missing, an effect script that does not exist.
  EXPECT_EQ(CallBuiltin("fx_create", {RValue("_filter_none")}).real, -1);
  EXPECT_EQ(CallBuiltin("fx_create", {RValue("effect_none")}).real, -1);
}

TEST_F(FxBuiltinsTest, ParametersByName) {
  EXPECT_STREQ(CallBuiltin("fx_get_name", {fx_}).Text(), "tint");
  const RValue names = CallBuiltin("fx_get_parameter_names", {fx_});
  ASSERT_EQ(names.Kind(), VALUE_ARRAY);
  ASSERT_EQ(names.array->length, 2);
  EXPECT_STREQ(names.array->items[1].Text(), "g_Steps");
  // Defaults: one value as a number, more as an array.
  EXPECT_EQ(Number(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Mix")})), 1);
  EXPECT_EQ(Numbers(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Steps")})), (std::vector<double>{3, 4}));
  // Three arguments set the value; more set an array of them all.
  CallBuiltin("fx_set_parameter", {fx_, RValue("g_Mix"), RValue(0.5)});
  CallBuiltin("fx_set_parameter", {fx_, RValue("g_Steps"), RValue(1.0), RValue(2.0), RValue(3.0)});
  EXPECT_EQ(Number(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Mix")})), 0.5);
  EXPECT_EQ(Numbers(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Steps")})),
            (std::vector<double>{1, 2, 3}));
  // Names the info does not list are ignored.
  CallBuiltin("fx_set_parameter", {fx_, RValue("g_Other"), RValue(7.0)});
  EXPECT_EQ(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Other")}).real, -1);
  EXPECT_FALSE(Struct_FindMember(EffectsManager::GetHostFromValue(&fx_), "g_Other", nullptr));
  // The struct form, both ways.
  RValue params = CallBuiltin("fx_get_parameters", {fx_});
  KKObjectBase* s = RValue_GetObject(&params);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->className, "EffectParameterObject");
  EXPECT_STREQ(s->prototype->className, "[[EffectParameterObject]]");
  RValue mix(0.75), other(9.0);
  Effect_SetMember(s, "g_Mix", &mix);
  Effect_SetMember(s, "g_Other", &other);
  CallBuiltin("fx_set_parameters", {fx_, params});
  EXPECT_EQ(Number(CallBuiltin("fx_get_parameter", {fx_, RValue("g_Mix")})), 0.75);
  EXPECT_FALSE(Struct_FindMember(EffectsManager::GetHostFromValue(&fx_), "g_Other", nullptr));
  // Single-layer mode.
  EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx_}).real, 0);
  CallBuiltin("fx_set_single_layer", {fx_, RValue(true)});
  EXPECT_EQ(CallBuiltin("fx_get_single_layer", {fx_}).real, 1);
}

TEST_F(FxBuiltinsTest, EffectsOnLayers) {
  CLayer* layer = room_->CreateLayer(0, "Sky");
  EXPECT_EQ(CallBuiltin("layer_get_fx", {RValue("sky")}).real, -1);
  CallBuiltin("layer_set_fx", {RValue("sky"), fx_});
  EXPECT_EQ(room_->effectLayers, (std::vector<int32_t>{layer->id}));
  const RValue got = CallBuiltin("layer_get_fx", {RValue(static_cast<double>(layer->id))});
  EXPECT_EQ(RValue_GetObject(&got), fx_.obj);
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {RValue("sky")}).real, 1);
  CallBuiltin("layer_enable_fx", {RValue("sky"), RValue(false)});
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {RValue("sky")}).real, 0);
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {RValue("nowhere")}).real, 1) << "a missing layer";
  CallBuiltin("layer_clear_fx", {RValue("sky")});
  EXPECT_TRUE(room_->effectLayers.empty());
  EXPECT_TRUE(layer->effect.IsUndefined());
  // A missing layer leaves everything as it was.
  CallBuiltin("layer_set_fx", {RValue("nowhere"), fx_});
  EXPECT_TRUE(room_->effectLayers.empty());
}

}  // namespace
}  // namespace effectstest
