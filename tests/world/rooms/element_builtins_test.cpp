// The background, sprite and tile element builtins: one table of field
// cases drives the three families; creation, lookups by layer and name,
// removal of any kind, and the index wrapping of backgrounds and sprites.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/objects/array.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "room_env.h"
#include "tests/support/test_sprites.h"
#include "world/sequence_link.h"
#include "world/sprite_info.h"

namespace {

RValue N(double v) {
  return RValue(v);
}

class ElementBuiltinsTest : public CurrentRoomTest {
 protected:
  void SetUp() override {
    CurrentRoomTest::SetUp();
    layer_ = room_->CreateLayer(0, "Scenery");
    // Sprite 0 has four frames; no other sprite exists.
    Sprite_ResetTable();
    TestSprite(0, 4);
  }
  void TearDown() override {
    Sprite_ResetTable();
    CurrentRoomTest::TearDown();
  }

  int32_t Background(double sprite = 0) {
    return static_cast<int32_t>(Num("layer_background_create", {RValue("scenery"), N(sprite)}));
  }
  int32_t Sprite(double sprite = 0) {
    return static_cast<int32_t>(Num("layer_sprite_create", {RValue("Scenery"), N(10), N(20), N(sprite)}));
  }
  int32_t Tile() {
    return static_cast<int32_t>(
        Num("layer_tile_create", {N(layer_->id), N(1), N(2), N(3), N(4), N(5), N(6), N(7)}));
  }

  CLayer* layer_ = nullptr;
};

// Every setter of the three families with the getter that reads it back;
// the same setter on an element of another kind is silent and does not
// even read its value.
TEST_F(ElementBuiltinsTest, FieldsRoundTripAndOtherKindsAreLeftAlone) {
  enum Kind { kBackground, kSprite, kTile };
  struct Case {
    Kind kind;
    const char* setter;
    const char* getter;
    double value;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {kBackground, "layer_background_visible", "layer_background_get_visible", 0.4, 0},
      {kBackground, "layer_background_visible", "layer_background_get_visible", 0.6, 1},
      {kBackground, "layer_background_htiled", "layer_background_get_htiled", 1, 1},
      {kBackground, "layer_background_vtiled", "layer_background_get_vtiled", 1, 1},
      {kBackground, "layer_background_stretch", "layer_background_get_stretch", 1, 1},
      {kBackground, "layer_background_xscale", "layer_background_get_xscale", 2.5, 2.5},
      {kBackground, "layer_background_yscale", "layer_background_get_yscale", -3, -3},
      {kBackground, "layer_background_blend", "layer_background_get_blend", -1, 4294967295.0},
      {kBackground, "layer_background_alpha", "layer_background_get_alpha", 0.25, 0.25},
      {kBackground, "layer_background_speed", "layer_background_get_speed", 3, 3},
      {kBackground, "layer_background_sprite", "layer_background_get_sprite", 7, 7},
      {kBackground, "layer_background_change", "layer_background_get_sprite", 9, 9},
      {kSprite, "layer_sprite_change", "layer_sprite_get_sprite", 5, 5},
      {kSprite, "layer_sprite_speed", "layer_sprite_get_speed", 0.5, 0.5},
      {kSprite, "layer_sprite_xscale", "layer_sprite_get_xscale", 2, 2},
      {kSprite, "layer_sprite_yscale", "layer_sprite_get_yscale", 4, 4},
      {kSprite, "layer_sprite_angle", "layer_sprite_get_angle", 45, 45},
      {kSprite, "layer_sprite_blend", "layer_sprite_get_blend", -1, 4294967295.0},
      {kSprite, "layer_sprite_alpha", "layer_sprite_get_alpha", 0.5, 0.5},
      {kSprite, "layer_sprite_x", "layer_sprite_get_x", -8, -8},
      {kSprite, "layer_sprite_y", "layer_sprite_get_y", 16, 16},
      {kTile, "layer_tile_x", "layer_tile_get_x", 3.5, 3.5},
      {kTile, "layer_tile_y", "layer_tile_get_y", -2, -2},
      {kTile, "layer_tile_xscale", "layer_tile_get_xscale", 2, 2},
      {kTile, "layer_tile_yscale", "layer_tile_get_yscale", 0.5, 0.5},
      {kTile, "layer_tile_alpha", "layer_tile_get_alpha", 2, 2},
      {kTile, "layer_tile_blend", "layer_tile_get_blend", -1, 4294967295.0},
      {kTile, "layer_tile_change", "layer_tile_get_sprite", 12, 12},
      {kTile, "layer_tile_visible", "layer_tile_get_visible", 0, 0},
      {kTile, "layer_tile_visible", "layer_tile_get_visible", 0.5, 1},
      {kTile, "layer_tile_visible", "layer_tile_get_visible", nan, 1},
  };
  const int32_t ids[] = {Background(), Sprite(), Tile()};
  for (const Case& c : cases) {
    const int32_t own = ids[c.kind], other = ids[(c.kind + 1) % 3];
    EXPECT_EQ(Num(c.setter, {N(own), N(c.value)}), -1) << c.setter;
    EXPECT_EQ(Num(c.getter, {N(own)}), c.expected) << c.setter << " " << c.value;
    EXPECT_EQ(ErrorOf([&] {
                EXPECT_EQ(Num(c.setter, {N(other), RValue("no number")}), -1);
              }),
              "")
        << c.setter;
  }
  EXPECT_EQ(Num("layer_background_get_xscale", {N(ids[kSprite])}), -1);
}

TEST_F(ElementBuiltinsTest, WrongCountsRaiseEachFamilysText) {
  struct Case {
    const char* name;
    int argc;
    const char* message;
  };
  const Case cases[] = {
      {"layer_background_create", 1, "layer_background_create() - wrong number of arguments"},
      {"layer_background_get_alpha", 2, "layer_background_get_alpha() - wrong number of arguments"},
      {"layer_background_change", 1, "layer_background_sprite() - wrong number of arguments"},
      {"layer_sprite_create", 3, "layer_sprite_create() - wrong number of arguments"},
      {"layer_sprite_index", 1, "layer_sprite_index() - wrong number of arguments"},
      {"layer_tile_create", 7, "layer_tile_create() - wrong number of arguments"},
      {"layer_tile_x", 1, "\"layer_tile_x\"() - wrong number of arguments"},
      {"layer_tile_get_sprite", 0, "\"layer_tile_get_sprite\"() - wrong number of arguments"},
      {"layer_tile_region", 4, "layer_tile_region() - wrong number of arguments"},
      {"layer_tile_get_region", 2, "layer_tile_get_region() - wrong number of arguments"},
      {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOfCount(c.name, c.argc), c.message) << c.name;
}

TEST_F(ElementBuiltinsTest, CreationDefaultsAndMissingLayers) {
  const int32_t b = Background(3);
  const auto* bg = static_cast<CLayerBackgroundElement*>(room_->FindLayerElement(b));
  ASSERT_NE(bg, nullptr);
  ASSERT_NE(bg->data, nullptr);
  EXPECT_TRUE(bg->prepared);
  EXPECT_TRUE(bg->data->visible && !bg->data->foreground && !bg->data->htiled && !bg->data->stretch);
  EXPECT_EQ(bg->data->sprite, 3);
  EXPECT_EQ(bg->data->blend, 0xFFFFFFFFu);
  EXPECT_EQ(bg->data->alpha, 1.0f);
  EXPECT_EQ(bg->data->imageSpeed, 1.0f);
  EXPECT_EQ(bg->data->speedType, 0);
  EXPECT_EQ(Num("layer_background_get_xscale", {N(b)}), 1);

  const int32_t s = Sprite(2);
  EXPECT_EQ(Num("layer_sprite_get_sprite", {N(s)}), 2);
  EXPECT_EQ(Num("layer_sprite_get_x", {N(s)}), 10);
  EXPECT_EQ(Num("layer_sprite_get_y", {N(s)}), 20);
  EXPECT_EQ(Num("layer_sprite_get_blend", {N(s)}), 4294967295.0);
  EXPECT_EQ(Num("layer_sprite_get_angle", {N(s)}), 0);

  const int32_t t = Tile();
  EXPECT_EQ(Num("layer_tile_get_visible", {N(t)}), 1);
  EXPECT_EQ(Num("layer_tile_get_sprite", {N(t)}), 3);
  EXPECT_EQ(Num("layer_tile_get_xscale", {N(t)}), 1);
  EXPECT_EQ(Num("layer_tile_get_blend", {N(t)}), 4294967295.0);
  EXPECT_EQ(Num("layer_tile_get_alpha", {N(t)}), 1);
  RValue region = CallBuiltin("layer_tile_get_region", {N(t)});
  ASSERT_EQ(region.Kind(), VALUE_ARRAY);
  ASSERT_EQ(region.array->length, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(region.array->items[k].real, 4 + k);
  CallBuiltin("layer_tile_region", {N(t), N(8), N(9), N(10), N(11)});
  EXPECT_EQ(CallBuiltin("layer_tile_get_region", {N(t)}).array->items[3].real, 11);
  EXPECT_EQ(Num("layer_tile_get_x", {N(t)}), 1);

  // Ids follow one another across kinds.
  EXPECT_EQ(s, b + 1);
  EXPECT_EQ(t, s + 1);

  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("layer_background_create", {RValue("none"), N(0)});
            }),
            "layer_background_create() - could not find specified layer in current room");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("layer_sprite_create", {N(999), N(0), N(0), N(0)});
            }),
            "layer_sprite_create() - could not find specified layer in current room\n");
  std::string lines = Console([] {
    EXPECT_EQ(Num("layer_tile_create", {RValue("none"), N(0), N(0), N(0), N(0), N(0), N(0), N(0)}), -1);
  });
  EXPECT_EQ(lines, "layer_tile_create() - could not find specified layer in current room\n");
  EXPECT_EQ(layer_->elements.count, 3);
}

TEST_F(ElementBuiltinsTest, MissingElementsGiveEachGettersValue) {
  struct Case {
    const char* getter;
    double expected;
  };
  const Case cases[] = {
      {"layer_tile_get_xscale", 1},       {"layer_tile_get_yscale", 1},         {"layer_tile_get_x", 0},
      {"layer_tile_get_alpha", 0},        {"layer_tile_get_blend", 0},          {"layer_tile_get_visible", 0},
      {"layer_tile_get_sprite", -1},      {"layer_tile_get_region", -1},        {"layer_sprite_get_x", -1},
      {"layer_background_get_alpha", -1}, {"layer_background_get_visible", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.getter, {N(42)}), c.expected) << c.getter;
  // A background element without its record is left alone.
  const int32_t b = Background();
  auto* bg = static_cast<CLayerBackgroundElement*>(room_->FindLayerElement(b));
  LayerBackgroundData* data = bg->data;
  bg->data = nullptr;
  EXPECT_EQ(Num("layer_background_get_alpha", {N(b)}), -1);
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("layer_background_alpha", {N(b), RValue("x")}); }), "");
  bg->data = data;
}

TEST_F(ElementBuiltinsTest, ExistsIdsByNameAndDestroyOfAnyKind) {
  const int32_t b = Background();
  const int32_t s = Sprite();
  CLayer* other = room_->CreateLayer(5, "other");
  // One argument: any element of the room; with a layer, only its tiles.
  EXPECT_EQ(Num("layer_tile_exists", {N(b)}), 1);
  EXPECT_EQ(Num("layer_tile_exists", {RValue("scenery"), N(b)}), 0);
  EXPECT_EQ(Num("layer_tile_exists", {N(99)}), 0);
  EXPECT_EQ(Num("layer_background_exists", {RValue("SCENERY"), N(b)}), 1);
  EXPECT_EQ(Num("layer_background_exists", {N(other->id), N(b)}), 0);
  EXPECT_EQ(Num("layer_background_exists", {RValue("missing"), N(b)}), 0);
  EXPECT_EQ(Num("layer_sprite_exists", {N(layer_->id), N(s)}), 1);
  EXPECT_EQ(Num("layer_sprite_exists", {N(layer_->id), N(b)}), 0);

  // Created elements have no name; the first element so named (the newer
  // sprite comes first) decides, whatever follows.
  EXPECT_EQ(Num("layer_background_get_id", {RValue("scenery")}), -1);
  ASSERT_EQ(layer_->elements.first->id, s);
  room_->FindLayerElement(b)->name = "scenery";
  EXPECT_EQ(Num("layer_background_get_id", {RValue("scenery")}), b);
  EXPECT_EQ(Num("layer_sprite_get_id", {RValue("scenery"), RValue("scenery")}), -1);
  room_->FindLayerElement(s)->name = "Scenery";
  EXPECT_EQ(Num("layer_background_get_id", {RValue("scenery")}), -1);
  EXPECT_EQ(Num("layer_sprite_get_id", {RValue("scenery"), RValue("SCENERY")}), s);
  room_->FindLayerElement(b)->name = nullptr;
  room_->FindLayerElement(s)->name = nullptr;

  // Destroy takes any kind.
  CallBuiltin("layer_sprite_destroy", {N(b)});
  CallBuiltin("layer_tile_destroy", {N(s)});
  EXPECT_EQ(room_->FindLayerElement(b), nullptr);
  EXPECT_EQ(room_->FindLayerElement(s), nullptr);
  EXPECT_EQ(layer_->elements.count, 0);
  EXPECT_EQ(room_->FindLayerByID(layer_->id), layer_);
}

TEST_F(ElementBuiltinsTest, BackgroundIndexWrapsByTheSpritesFrames) {
  const int32_t b = Background(0);
  const int32_t lost = Background(5);
  struct Case {
    int32_t element;
    double value;
    double stored;
  };
  const Case cases[] = {{b, -1, 3}, {b, 5.5, 1.5}, {b, 2, 2}, {b, -4.5, 3.5}, {lost, 7.5, 7.5}};
  for (const Case& c : cases) {
    CallBuiltin("layer_background_index", {N(c.element), N(c.value)});
    EXPECT_EQ(Num("layer_background_get_index", {N(c.element)}), c.stored) << c.value;
  }
}

// Keyframe k starts at 2k and lasts 2.
int32_t FourKeyframes(int32_t, int32_t k, float* key, float* length) {
  if (k >= 0 && k < 4) {
    *key = 2.0f * static_cast<float>(k);
    *length = 2;
  }
  return 4;
}

TEST_F(ElementBuiltinsTest, SpriteIndexDrivesTheHeadOfAFrameSequence) {
  Sprite_CreateEmpty();
  const int32_t sequenced = Sprite_CreateEmpty();
  Sprite_Get(sequenced)->hasSequence = true;
  const int32_t plain = Sprite(0);
  const int32_t played = Sprite(sequenced);
  auto* head = static_cast<CLayerSpriteElement*>(room_->FindLayerElement(played));

  // Until sequences land, the index is stored as given and the console says
  // what was skipped.
  std::string lines = Console([&] { CallBuiltin("layer_sprite_index", {N(played), N(7.5)}); });
  EXPECT_NE(lines.find("layer_sprite_index()"), std::string::npos);
  EXPECT_EQ(Num("layer_sprite_get_index", {N(played)}), 7.5);

  Sequence_Link().spriteFrameKeyframe = FourKeyframes;
  struct Case {
    int32_t element;
    double value;
    double index;
    float head;
  };
  const Case cases[] = {
      {plain, 7.5, 7.5, 0}, {played, 7.5, 3.5, 7}, {played, -1, 3, 6}, {played, 1.25, 1.25, 2.5f}};
  for (const Case& c : cases) {
    CallBuiltin("layer_sprite_index", {N(c.element), N(c.value)});
    EXPECT_EQ(Num("layer_sprite_get_index", {N(c.element)}), c.index) << c.value;
    if (c.element == played) {
      EXPECT_EQ(head->headPosition, c.head) << c.value;
    }
  }
  // Changing the sprite keeps the index and the head.
  CallBuiltin("layer_sprite_change", {N(played), N(0)});
  EXPECT_EQ(head->imageIndex, 1.25f);
  EXPECT_EQ(head->headPosition, 2.5f);
}

// A room that is not the current one takes new elements without setting
// them up.
TEST_F(ElementBuiltinsTest, ElementsMadeInAnotherRoomWaitForItsStart) {
  ASSERT_TRUE(Load({datafile::RoomDef{}}));
  CLayer* there = Room_Get(0)->CreateLayer(0, "far");
  Layer_Globals().targetRoom = 0;
  const int32_t t = static_cast<int32_t>(
      Num("layer_tile_create", {RValue("far"), N(0), N(0), N(0), N(0), N(0), N(8), N(8)}));
  Layer_Globals().targetRoom = -1;
  CLayerElement* e = Room_Get(0)->FindLayerElement(t);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->layer, there);
  EXPECT_FALSE(e->prepared);
  EXPECT_EQ(room_->FindLayerElement(t), nullptr);
}

}  // namespace
