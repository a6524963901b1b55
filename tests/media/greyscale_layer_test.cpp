// The black-and-white agreement's layer filter as the game's data file
// carries it: its shader and description read from the file's own chunks,
// every room's "ef_bw" layer set up with it when the run starts, and a red
// layer below it drawn grey.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/shaders/greyscale_effect.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "draw/graphics/surface.h"
#include "effects/effect_info.h"
#include "effects/effects_manager.h"
#include "effects_env.h"
#include "game/common/game_assets.h"
#include "gfx/pipeline/shader.h"
#include "shell/data/gamedata_container.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/rooms/surface_targets.h"

namespace effectstest {
namespace {

class GreyscaleLayer : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    std::ifstream in(std::filesystem::path(KK_GAME_DIR) / "data.win", std::ios::binary);
    game_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(game_.empty());
    // The file's shaders and effect descriptions, read in place as the
    // runner reads them.
    std::string error;
    gamedata::Container_Walk(game_, [&](const gamedata::Chunk& c) {
      if (c.tag == gamedata::ChunkTag("SHDR")) {
        EXPECT_TRUE(SHDR_Load(game_, c.offset + 8, c.size));
      } else if (c.tag == gamedata::ChunkTag("FEDS")) {
        EXPECT_TRUE(FEDS_Load(game_, c.offset + 8, c.size, &error)) << error;
      } else if (c.tag == gamedata::ChunkTag("ROOM")) {
        rooms_ = {c.offset + 8, c.size};
      } else if (c.tag == gamedata::ChunkTag("CODE")) {
        // The rooms' pieces name code entries, which must exist.
        EXPECT_TRUE(Code_ReadCodeEntries(c.data, c.size, game_.data(), game_.size(), 17, &code_));
        Code_SetCodeEntries(code_);
      }
    });
    ASSERT_GE(Shader_FindByName(greyscale_effect::kShader), 0);
    ASSERT_NE(EffectStore_Find(greyscale_effect::kName), nullptr);
  }
  void TearDown() override {
    EffectsTest::TearDown();
    Code_SetCodeEntries({});
  }
  static double Member(KKObjectBase* host, const char* name) {
    const RValue* v = Struct_FindMember(host, name, nullptr);
    return v ? v->real : -1;
  }

  std::vector<uint8_t> game_;
  std::vector<CodeEntryInfo> code_;
  std::pair<size_t, size_t> rooms_{0, 0};
};

TEST_F(GreyscaleLayer, EveryRoomsEfBwLayerTakesTheFilterOverWhatLiesBelow) {
  ASSERT_GT(rooms_.second, 0u);
  std::string error;
  ASSERT_TRUE(Room_LoadAll(game_, rooms_.first, rooms_.second, RoomLoadSettings{17, true, 60}, &error))
      << error;
  LayerEffects::Init();
  int found = 0;
  for (const char* name : game_assets::kRoomNames) {
    SCOPED_TRACE(name);
    CRoom* room = nullptr;
    for (int32_t k = 0; k < Room_Count(); ++k)
      if (Room_Get(k) && std::string(Room_Get(k)->name) == name) room = Room_Get(k);
    ASSERT_NE(room, nullptr);
    CLayer* layer = room->FindLayerByName(game_assets::kLayerGreyscale);
    ASSERT_NE(layer, nullptr);
    KKObjectBase* host = EffectsManager::GetHostFromValue(&layer->effect);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->objectKind, OBJECT_KIND_FILTERHOST);
    EXPECT_STREQ(static_cast<FilterHost*>(host)->shader->name, greyscale_effect::kShader);
    // An effect layer: everything drawn before it goes through the filter.
    EXPECT_EQ(Member(host, "tqAffectsSingleLayerOnly"), 0);
    EXPECT_FALSE(layer->visible) << "hidden until the agreement shows it";
    ++found;
  }
  EXPECT_EQ(found, 3);
}

TEST_F(GreyscaleLayer, RedBelowTheLayerTurnsGrey) {
  EffectInstance* fx = LayerEffects::CreateEffect(greyscale_effect::kName);
  ASSERT_NE(fx, nullptr);
  RValue holder;
  RValue_SetObject(&holder, fx);
  FilledLayer(room_, 10, gfxtest::kRed);
  CLayer* grey = room_->CreateLayer(0, game_assets::kLayerGreyscale);
  grey->SetEffect(&holder);
  room_->AddEffectLayer(grey->id);
  const int target = Filled(8, 8, gfxtest::kBlack);
  auto draw = [&] {
    EXPECT_TRUE(GR_Surface_SetTarget(0, target));
    Room_DrawLayers(ViewRect{0, 0, 8, 8});
    EXPECT_TRUE(GR_Surface_ResetTarget());
    return Pixel(target, 3, 3);
  };
  // Red's luma: 0.299 of full.
  const uint32_t p = draw();
  for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 76, 1) << std::hex << p;
  // The amount reaches the shader: none leaves red as it was.
  RValue amount(0.0);
  RValue name("g_Amount");
  RValue* args[] = {&holder, &name, &amount};
  RValue result;
  Builtin_Call(nullptr, nullptr, result, 3, Code_Function_FindBuiltin("fx_set_parameter"), args);
  EXPECT_EQ(draw(), gfxtest::kRed);
  holder = RValue();
}

}  // namespace
}  // namespace effectstest
