// Effect descriptions: the JSON tables, default infos, the FEDS chunk and
// its damaged forms.
#include "effects/effect_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "shell/writer/assets/effects_chunk.h"

namespace {

std::vector<double> Numbers(const std::vector<EffectValue>& values) {
  std::vector<double> out;
  for (const EffectValue& v : values) out.push_back(v.number);
  return out;
}

class EffectInfoTest : public ::testing::Test {
 protected:
  void TearDown() override { EffectStore_Clear(); }
};

TEST_F(EffectInfoTest, DescriptionFillsKindsParametersAndOptions) {
  const char* json = R"({"name": "blur", "displayname": "Blur", "type": "filter", "parameters": [
      {"name": "g_Radius", "type": "float", "elements": 1, "default": 2.5, "min": 0, "max": 8},
      {"name": "g_Tint", "type": "float", "elements": 4, "defaults": [1, 0.5, 0.25, 1, 9]},
      {"name": "g_Pairs", "type": "int", "elements": 2, "arraysize": 3, "defaults": [1, 2, 3, 4, 5, 6, 7]},
      {"name": "g_On", "type": "bool", "elements": 1, "default": true, "min": 1},
      {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "repeat|filter"},
      {"name": "g_Odd", "type": "matrix", "elements": 1, "default": 1}]})";
  EffectInfo info;
  ASSERT_TRUE(EffectInfo_ParseJSON(json, &info));
  EXPECT_EQ(info.name, "blur");
  EXPECT_EQ(info.displayName, "Blur");
  EXPECT_EQ(info.kind, kEffectKindFilter);
  EXPECT_EQ(info.target, "blur_shader");
  ASSERT_EQ(info.params.size(), 6u);
  const EffectParam& radius = info.params[0];
  EXPECT_EQ(Numbers(radius.defaults), (std::vector<double>{2.5}));
  EXPECT_EQ(Numbers(radius.minValues), (std::vector<double>{0}));
  EXPECT_EQ(Numbers(radius.maxValues), (std::vector<double>{8}));
  // At most elements x max(arraysize, 1) values are taken.
  EXPECT_EQ(Numbers(info.params[1].defaults), (std::vector<double>{1, 0.5, 0.25, 1}));
  EXPECT_EQ(info.params[2].ValueCount(), 6);
  EXPECT_EQ(Numbers(info.params[2].defaults), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // Only float and int parameters keep a range.
  EXPECT_EQ(Numbers(info.params[3].defaults), (std::vector<double>{1}));
  EXPECT_EQ(Numbers(info.params[3].minValues), (std::vector<double>{0}));
  const EffectParam& noise = info.params[4];
  ASSERT_EQ(noise.defaults.size(), 1u);
  EXPECT_EQ(noise.defaults[0].text, "spr_noise");
  EXPECT_TRUE(noise.repeat);
  EXPECT_TRUE(noise.filter);
  EXPECT_EQ(info.params[5].type, kEffectParamNone);
  EXPECT_TRUE(info.params[5].defaults.empty());
  EXPECT_EQ(info.FindParam("g_On"), &info.params[3]);
  EXPECT_EQ(info.FindParam("g_Missing"), nullptr);
}

TEST_F(EffectInfoTest, ShortDefaultListsStayZeroAndArraysNeedAList) {
  EffectInfo info;
  ASSERT_TRUE(EffectInfo_ParseJSON(R"({"name": "e", "type": "effect", "parameters": [
      {"name": "a", "type": "float", "elements": 3, "defaults": [7]},
      {"name": "b", "type": "int", "elements": 1, "arraysize": 2, "default": 5}]})",
                                   &info));
  EXPECT_EQ(info.kind, kEffectKindEffect);
  EXPECT_EQ(info.target, "e") << "an effect names its constructor script by its own name";
  EXPECT_EQ(Numbers(info.params[0].defaults), (std::vector<double>{7, 0, 0}));
  EXPECT_TRUE(info.params[1].defaults.empty()) << "a single value only serves one element and no array";
}

TEST_F(EffectInfoTest, ValueCountsPastOneUniformCarryNoValues) {
  // Forty such parameters once took gigabytes from a description of 2 KB.
  EffectInfo info;
  ASSERT_TRUE(EffectInfo_ParseJSON(R"({"name": "big", "type": "filter", "parameters": [
      {"name": "most", "type": "float", "elements": 4, "arraysize": 4096, "defaults": [1], "min": [2]},
      {"name": "over", "type": "float", "elements": 4, "arraysize": 4097, "defaults": [1], "min": [2]},
      {"name": "flags", "type": "bool", "elements": 1048576, "defaults": []}]})",
                                   &info));
  ASSERT_EQ(info.params.size(), 3u);
  EXPECT_EQ(info.params[0].ValueCount(), kEffectMaxValues);
  EXPECT_EQ(info.params[0].defaults.size(), static_cast<size_t>(kEffectMaxValues));
  EXPECT_EQ(info.params[0].minValues.size(), static_cast<size_t>(kEffectMaxValues));
  for (const EffectParam* p : {&info.params[1], &info.params[2]}) {
    EXPECT_EQ(p->ValueCount(), 0) << p->name;
    EXPECT_TRUE(p->defaults.empty() && p->minValues.empty() && p->maxValues.empty()) << p->name;
  }
}

TEST_F(EffectInfoTest, MalformedParametersAreSkippedWithTheirLine) {
  gfxtest::LogCapture log;
  EffectInfo info;
  ASSERT_TRUE(EffectInfo_ParseJSON(R"({"name": "wobble", "type": "other",
      "parameters": [3, {"name": "x", "type": "float", "elements": 1}, "text"]})",
                                   &info));
  EXPECT_EQ(info.kind, kEffectKindNone);
  ASSERT_EQ(info.params.size(), 1u);
  EXPECT_EQ(info.params[0].name, "x");
  EXPECT_EQ(log.Count("Malformed parameter in filter/effect wobble\n"), 2u);
}

TEST_F(EffectInfoTest, TextsThatAreNotObjectsOrNotJson) {
  EffectInfo info;
  EXPECT_FALSE(EffectInfo_ParseJSON("{\"name\": ", &info));
  EXPECT_TRUE(EffectInfo_ParseJSON("[1, 2]", &info));
  EXPECT_TRUE(info.name.empty());
  EXPECT_TRUE(info.params.empty());
}

TEST_F(EffectInfoTest, DefaultInfosTellScriptsFromFilters) {
  const struct {
    const char* name;
    int32_t kind;
    const char* target;
  } cases[] = {
      {"effect_rain", kEffectKindEffect, "effect_rain"},
      {"_effect_rain", kEffectKindEffect, "_effect_rain"},
      {"_filter_blur", kEffectKindFilter, "_filter_blur_shader"},
      {"neffect_x", kEffectKindFilter, "neffect_x_shader"},
  };
  for (const auto& c : cases) {
    EffectInfo info;
    EffectInfo_MakeDefault(c.name, &info);
    EXPECT_EQ(info.kind, c.kind) << c.name;
    EXPECT_EQ(info.target, c.target) << c.name;
    EXPECT_EQ(info.displayName, c.name);
    EXPECT_TRUE(info.params.empty());
  }
}

std::vector<uint8_t> FedsImage(const std::vector<datafile::EffectDef>& effects, size_t* offset,
                               size_t* size) {
  datafile::DataWriter w;
  datafile::WriteFEDS(w, effects);
  std::vector<uint8_t> image = w.Finish();
  auto chunk = datafile::FindChunk(image, "FEDS");
  EXPECT_TRUE(chunk.has_value());
  *offset = chunk ? chunk->data : 0;
  *size = chunk ? chunk->size : 0;
  return image;
}

TEST_F(EffectInfoTest, FedsStoresEachEntryUnderItsNameAndALaterOneReplaces) {
  size_t offset = 0, size = 0;
  const std::vector<uint8_t> image = FedsImage(
      {{"glow", R"({"name": "glow", "type": "filter"})"},
       {"rain",
        R"({"name": "rain", "type": "effect", "parameters": [{"name": "n", "type": "int", "elements": 1}]})"},
       {"glow", R"({"name": "glow2", "type": "filter"})"}},
      &offset, &size);
  std::string error;
  ASSERT_TRUE(FEDS_Load(image, offset, size, &error)) << error;
  EXPECT_EQ(EffectStore_Count(), 2);
  ASSERT_NE(EffectStore_Find("glow"), nullptr);
  EXPECT_EQ(EffectStore_Find("glow")->name, "glow2");
  ASSERT_NE(EffectStore_Find("rain"), nullptr);
  EXPECT_EQ(EffectStore_Find("rain")->params.size(), 1u);
  EXPECT_EQ(EffectStore_Find("snow"), nullptr);
}

TEST_F(EffectInfoTest, DamagedFedsIsRefusedWithItsReason) {
  size_t offset = 0, size = 0;
  std::vector<uint8_t> image = FedsImage({{"glow", R"({"name": "glow"})"}}, &offset, &size);
  std::string error;
  // A count beyond the chunk.
  std::vector<uint8_t> bad = image;
  bad[offset + 4] = 0xFF;
  EXPECT_FALSE(FEDS_Load(bad, offset, size, &error));
  EXPECT_EQ(error, "the entry list runs past the chunk");
  // An entry offset outside the file.
  bad = image;
  bad[offset + 8 + 3] = 0x7F;
  EXPECT_FALSE(FEDS_Load(bad, offset, size, &error));
  EXPECT_EQ(error, "an effect entry lies outside the file");
  // A JSON text that does not parse.
  const std::vector<uint8_t> broken = FedsImage({{"glow", "{\"name\": [}"}}, &offset, &size);
  EXPECT_FALSE(FEDS_Load(broken, offset, size, &error));
  EXPECT_EQ(error, "JSON parse error");
  EXPECT_EQ(EffectStore_Count(), 0);
}

}  // namespace
