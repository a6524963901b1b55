// The script-visible nine-slice record: its properties, their errors, and
// how a sprite holds it with and without the collector.
#include "draw/sprites/nine_slice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "draw/sprites/sprite.h"
#include "gfx_fixture.h"
#include "tests/core/object_env.h"

namespace {

class NineSlice : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    n_ = new CNineSliceData();
    sprite_.SetNineSlice(n_);
  }

  // Calls a property's accessor as the property layer does: the index (or
  // kNoArrayIndex) on a read, the value and the index on a write.
  KKObjectBase* Property(const char* name) {
    const RValue* slot = KKObjectBase_FindVarRefByName(n_->prototype, name);
    EXPECT_TRUE(slot && RValue_IsObjectOfKind(slot, OBJECT_KIND_PROPERTY)) << name;
    return slot->obj;
  }
  RValue Get(const char* name, int32_t index = kNoArrayIndex) {
    RValue out, at(static_cast<double>(index));
    RValue* args[1] = {&at};
    Property_Getter(Property(name))(AsInstance(n_), AsInstance(n_), out, 1, args);
    return out;
  }
  void Set(const char* name, const RValue& value, int32_t index = kNoArrayIndex) {
    RValue out, at(static_cast<double>(index));
    RValue* args[2] = {const_cast<RValue*>(&value), &at};
    Property_Setter(Property(name))(AsInstance(n_), AsInstance(n_), out, 1, args);
  }
  static RValue Modes(const std::vector<double>& values) {
    RValue v;
    RValueArray* a = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a->items[i] = RValue(values[i]);
    return v;
  }
  std::vector<int32_t> StoredModes() const { return {n_->tileModes, n_->tileModes + 5}; }

  CSprite sprite_;
  CNineSliceData* n_ = nullptr;
};

TEST_F(NineSlice, FreshRecordAndBorders) {
  EXPECT_EQ(n_->objectKind, 20);
  EXPECT_STREQ(n_->className, "NineSlice");
  EXPECT_STREQ(n_->prototype->className, "NineSlicePrototype");
  RValue modes = Get("tilemode");
  ASSERT_EQ(modes.Kind(), VALUE_ARRAY);
  ASSERT_EQ(modes.array->length, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(modes.array->items[i].real, 0);
  // Borders truncate to whole pixels and mark the record changed; the switch
  // does not.
  n_->changed = false;
  Set("enabled", RValue(1.0));
  EXPECT_FALSE(n_->changed);
  EXPECT_EQ(Get("enabled").real, 1.0);
  const char* borders[] = {"left", "top", "right", "bottom"};
  for (const char* name : borders) {
    SCOPED_TRACE(name);
    n_->changed = false;
    Set(name, RValue(3.7));
    EXPECT_TRUE(n_->changed);
    EXPECT_EQ(Get(name).real, 3.0);
  }
  EXPECT_EQ(n_->left + n_->top + n_->right + n_->bottom, 12);
}

TEST_F(NineSlice, TileModeWrites) {
  gfxtest::LogCapture log;
  Set("tilemode", Modes({1, 2, 7, 0, 4}));
  EXPECT_EQ(StoredModes(), (std::vector<int32_t>{1, 2, 0, 0, 4}));
  EXPECT_EQ(
      log.Count("Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n"),
      1u);
  Set("tilemode", Modes({-1, 0, 0, 0, 0, 3}));
  EXPECT_EQ(StoredModes(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(log.Has("Invalid mode (-1)"));
  // One element, unchecked.
  n_->changed = false;
  Set("tilemode", RValue(9.0), 2);
  EXPECT_TRUE(n_->changed);
  EXPECT_EQ(Get("tilemode", 2).real, 9.0);
  EXPECT_FALSE(log.Has("Invalid mode (9)"));
  // Not an array: ignored.
  Set("tilemode", RValue(3.0));
  EXPECT_EQ(n_->tileModes[2], 9);
}

TEST_F(NineSlice, PropertyErrors) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string message;
  } cases[] = {
      {"border read with index", [&] { Get("left", 0); }, "trying to index a property which is not an array"},
      {"border write with index", [&] { Set("bottom", RValue(1.0), 1); },
       "trying to index a property which is not an array"},
      {"enabled with index", [&] { Get("enabled", 0); }, "trying to index a property which is not an array"},
      {"mode read past the end", [&] { Get("tilemode", 5); },
       "trying to access index 5 from an array with 5 elements"},
      {"negative mode read", [&] { Get("tilemode", -1); },
       "trying to access index -1 from an array with 5 elements"},
      {"mode write past the end", [&] { Set("tilemode", RValue(1.0), 7); },
       "trying to access index 7 from an array with 5 elements"},
      {"short mode array",
       [&] {
         Set("tilemode", Modes({1, 2}));
       },
       "Array passed to tilemode property is too small - should have 5 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.run), c.message);
  }
  EXPECT_EQ(StoredModes(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(NineSlice, SpriteCopiesAndReplacesItsRecord) {
  const int32_t modes[5] = {1, 2, 3, 4, 0};
  n_->SetBorders(1, 2, 3, 4, true, modes);
  CSprite copy;
  copy.Assign(sprite_);
  ASSERT_NE(copy.nineSlice, nullptr);
  EXPECT_NE(copy.nineSlice, n_);
  EXPECT_EQ(copy.nineSlice->bottom, 4);
  EXPECT_EQ(copy.nineSlice->tileModes[2], 3);
  // Without the collector a replaced record is deleted (ASan sees a leak or
  // a double free otherwise).
  sprite_.SetNineSlice(new CNineSliceData());
  EXPECT_EQ(sprite_.gcProxy, nullptr);
}

// With the collector on (in a child process: it stays on for good, and the
// tests above hold records without it), the sprite's proxy in the keep-alive
// container keeps its record through complete collections.
TEST_F(NineSlice, CollectorKeepsTheSpritesRecordThroughItsProxy) {
  EXPECT_EXIT(
      {
        sprite_.SetNineSlice(nullptr);
        GC_Init();
        auto* held = new CNineSliceData();
        sprite_.SetNineSlice(held);
        const bool proxied = sprite_.gcProxy != nullptr && ObjectContainer_Contains(sprite_.gcProxy);
        held->left = 5;
        GC_CollectAll();
        GC_CollectAll();
        const bool alive = sprite_.nineSlice->left == 5;  // ASan reports a freed record
        Sprite_GCProxy* proxy = sprite_.gcProxy;
        sprite_.SetNineSlice(nullptr);
        const bool released = sprite_.gcProxy == nullptr && !ObjectContainer_Contains(proxy);
        GC_CollectAll();
        std::_Exit(proxied && alive && released ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
