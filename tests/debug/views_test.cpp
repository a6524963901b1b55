// The dbg_ builtins, debug views and sections, and the controls' values:
// shown, written, copied and pasted.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/collector_env.h"
#include "core/gc/collector.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "debug/dbg_ref.h"
#include "debug/debug_controls.h"
#include "debug/debug_overlay.h"
#include "debug/debug_view.h"
#include "world/events/event_dispatch.h"

namespace {

int g_pressed = 0;
void Pressed(RValue&, CInstance*, CInstance*, int, RValue*) {
  ++g_pressed;
}

class DebugViews : public CollectorTest {
 protected:
  bool UseThread() const override { return false; }
  void SetUp() override {
    CollectorTest::SetUp();
    if (Code_Function_FindBuiltin("dbg_slider") < 0) DebugView_RegisterBuiltins();
    holder_ = NewStruct();
    ObjectContainer_Add(holder_);
    DebugOverlayFlags = 0;
  }
  void TearDown() override {
    DebugView_FreeAll();
    DbgRef_FreeAll();
    DebugOverlayFlags = 0;
    CollectorTest::TearDown();
  }
  static RValue Call(const char* name, std::vector<RValue> args) {
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    RValue result;
    RValue_ConstructUndefined(&result);
    if (index < 0) return result;
    g_CurrentBuiltin = &g_BuiltinFunctions[index];
    g_BuiltinFunctions[index].function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
  }
  RValue Obj(KKObjectBase* o) const {
    RValue v;
    v.obj = o;
    v.kind = VALUE_OBJECT;
    return v;
  }
  RValue Ref(const char* variable, const RValue& value) {
    Set(variable, value);
    return Call("ref_create", {Obj(holder_), RValue(variable)});
  }
  void Set(const char* variable, const RValue& value) {
    holder_->SetVariable(Code_Variable_FindAllocSlot(variable), kNoArrayIndex, &value);
  }
  RValue Get(const char* variable) {
    RValue out;
    RValue* slot = KKObjectBase_FindVarRefByName(holder_, variable);
    if (slot) out = *slot;
    return out;
  }
  static TQDebugViewControl* W() { return DebugView_Window(); }
  static DBGSection* LastSection() { return W()->lastView->lastSection; }
  template <typename T>
  static T* LastControl() {
    return dynamic_cast<T*>(LastSection()->lastControl);
  }

  KKObjectBase* holder_ = nullptr;
};

TEST_F(DebugViews, TheFirstSliderMakesTheDefaultViewAndOpensTheWindow) {
  const RValue hp = Ref("hp", RValue(3.0));
  Call("dbg_slider", {hp});
  ASSERT_NE(W()->firstView, nullptr);
  EXPECT_STREQ(W()->firstView->name, "Default");
  EXPECT_TRUE(W()->firstView->visible);
  EXPECT_EQ(W()->firstView->width, 500);
  EXPECT_EQ(W()->firstView->x, -1);
  EXPECT_STREQ(LastSection()->name, "Default");
  auto* slider = LastControl<DBGSlider>();
  ASSERT_NE(slider, nullptr);
  EXPECT_STREQ(slider->label, "hp");  // the reference's name
  EXPECT_EQ(slider->min, DBL_MIN);
  EXPECT_EQ(slider->max, DBL_MAX);
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown | kOverlayDebugViewWindow);
  // Integer limits are held inside the int32 range.
  Call("dbg_slider_int", {hp});
  EXPECT_EQ(LastControl<DBGSliderInt>()->max, INT32_MAX);
  EXPECT_EQ(LastControl<DBGSliderInt>()->min, 0);
  Call("dbg_slider_int", {hp, RValue(-1e12), RValue(7.9), RValue("lives")});
  EXPECT_EQ(LastControl<DBGSliderInt>()->min, INT32_MIN);
  EXPECT_EQ(LastControl<DBGSliderInt>()->max, 7);
  EXPECT_STREQ(LastControl<DBGSliderInt>()->label, "lives");
}

TEST_F(DebugViews, ControlsGoToTheLastViewAndDeletedViewsAreIgnored) {
  const RValue hp = Ref("hp", RValue(3.0));
  const RValue a = Call("dbg_view", {RValue("A")});  // visible when not given
  Call("dbg_watch", {hp});
  EXPECT_STREQ(W()->lastView->name, "A");
  EXPECT_TRUE(W()->lastView->visible);
  EXPECT_STREQ(LastSection()->name, "Default");
  const RValue s = Call("dbg_section", {RValue("Second")});
  Call("dbg_text", {RValue("fixed")});
  EXPECT_STREQ(LastSection()->name, "Second");
  EXPECT_STREQ(LastControl<DBGText>()->text, "fixed");
  Call("dbg_section_delete", {s});
  EXPECT_STREQ(LastSection()->name, "Default");
  Call("dbg_section_delete", {s});  // already gone
  Call("dbg_view_delete", {a});
  EXPECT_EQ(W()->firstView, nullptr);
  Call("dbg_view_delete", {a});
  EXPECT_EQ(W()->firstView, nullptr);
}

TEST_F(DebugViews, ReferencesOutsideTheTableOrOfTheWrongTypeCreateNothing) {
  const RValue hp = Ref("hp", RValue(3.0));
  for (int i = 0; i < 3; ++i) Ref("x", RValue(0.0));  // count 4, capacity 15
  RValue inside;
  DbgRef_MakeValue(&inside, 9);  // below the capacity, past the count
  Call("dbg_slider", {inside});
  Call("dbg_checkbox", {inside});
  EXPECT_EQ(W()->firstView, nullptr);
  RValue list;
  RValue_ConstructRefTyped(&list, REF_DS_LIST, 0);
  EXPECT_NE(ErrorOf([&] { Call("dbg_watch", {list}); }), "");
  EXPECT_EQ(W()->firstView, nullptr);
  EXPECT_EQ(ErrorOf([&] {
              Call("dbg_button", {RValue("b"), Obj(NewStruct())});
            }),
            "argument 1 needs to be function");
  EXPECT_EQ(W()->firstView, nullptr);
  (void)hp;
}

TEST_F(DebugViews, DropDownsFromTextAndFromArrays) {
  const RValue level = Ref("level", RValue(5.0));
  Call("dbg_drop_down", {level, RValue("Low,Mid:5,High")});
  auto* d = LastControl<DBGDropDown>();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->count, 3);
  EXPECT_STREQ(d->labels[0], "Low");
  EXPECT_STREQ(d->labels[1], "Mid");
  EXPECT_STREQ(d->labels[2], "High");
  EXPECT_EQ(d->numbers, (std::vector<int64_t>{0, 5, 6}));
  EXPECT_STREQ(d->label, "level");
  EXPECT_EQ(d->Shown(), 1);
  Set("level", RValue(42.0));  // in no entry: the first is shown
  EXPECT_EQ(d->Shown(), 0);
  d->Choose(2);
  EXPECT_EQ(Get("level").real, 6);
  Call("dbg_drop_down", {level, RValue("a: -3 ,b,c:x")});
  EXPECT_EQ(LastControl<DBGDropDown>()->numbers, (std::vector<int64_t>{-3, -2, 0}));

  RValue values, names;
  RValueArray* v = RValue_NewArray(&values, 3);
  for (int i = 0; i < 3; ++i) v->items[i].real = 10.0 * i;
  RValueArray* n = RValue_NewArray(&names, 2);  // one label short
  RValue_SetString(&n->items[0], "zero");
  RValue_SetString(&n->items[1], "ten");
  Call("dbg_drop_down", {level, values, names, RValue("Pick")});
  d = LastControl<DBGDropDown>();
  ASSERT_EQ(d->count, 3);
  EXPECT_STREQ(d->label, "Pick");
  EXPECT_STREQ(d->labels[1], "ten");
  EXPECT_STREQ(d->labels[2], "20");  // its value's text
  Set("level", RValue(10.000001));   // equal within the epsilon
  EXPECT_EQ(d->Shown(), 1);
  d->Choose(2);
  EXPECT_EQ(Get("level").real, 20);
}

TEST_F(DebugViews, CopyThenPasteRestoresEveryValue) {
  RValue array;
  RValue_NewArray(&array, 2);
  Set("pair", array);
  const RValue pair = Call("ref_create", {Obj(holder_), RValue("pair")});
  Call("dbg_section", {RValue("S")});
  Call("dbg_slider", {Ref("speed", RValue(2.5))});
  Call("dbg_checkbox", {Ref("on", RValue(true))});
  Call("dbg_text_input", {Ref("title", RValue("Hello"))});
  Call("dbg_button", {RValue("b"), pair});  // takes no part
  // Two elements of one array share its name: the later one wins the copy.
  Call("dbg_slider", {Call("ref_create", {pair, RValue(0.0)})});
  Call("dbg_slider", {Call("ref_create", {pair, RValue(1.0)})});
  Set("pair", array);
  array.array->items[0].real = 1;
  array.array->items[1].real = 2;
  const std::string text = LastSection()->CopyText();
  EXPECT_NE(text.find("\"speed\""), std::string::npos) << text;
  EXPECT_NE(text.find("\n"), std::string::npos);  // pretty
  Set("speed", RValue(0.0));
  Set("on", RValue(false));
  Set("title", RValue("changed"));
  EXPECT_FALSE(LastSection()->PasteText("[1, 2]"));  // no object: nothing changes
  EXPECT_FALSE(LastSection()->PasteText("{broken"));
  EXPECT_EQ(Get("speed").real, 0);
  EXPECT_TRUE(LastSection()->PasteText(text.c_str()));
  EXPECT_EQ(Get("speed").real, 2.5);
  EXPECT_NE(Get("on").real, 0);
  EXPECT_STREQ(Get("title").Text(), "Hello");
  EXPECT_EQ(array.array->items[0].real, 2);  // the one member wrote both
  EXPECT_EQ(array.array->items[1].real, 2);
}

TEST_F(DebugViews, AButtonRunsInTheNextAsynchronousStage) {
  RValue method;
  method.obj = JS_CreateBuiltinFunction(Pressed, 0, false);
  method.kind = VALUE_OBJECT;
  Call("dbg_button", {RValue("Go"), method});
  auto* button = LastControl<DBGButton>();
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->ref->name, "@@DbgRef0@@");
  EXPECT_EQ(button->width, 150);
  EXPECT_EQ(button->height, 25);
  EXPECT_NE(KKObjectBase_FindVarRefByName(Object_GlobalObject(), "@@DbgRef0@@"), nullptr);
  g_pressed = 0;
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(g_pressed, 0);
  Run_AsyncEvents();
  EXPECT_EQ(g_pressed, 1);
  // A reference to a value that cannot be called is never queued.
  Call("dbg_button", {RValue("No"), Ref("plain", RValue(-5.0)), RValue(60.0), RValue(20.0)});
  EXPECT_FALSE(LastControl<DBGButton>()->Press());
  EXPECT_EQ(LastControl<DBGButton>()->width, 60);
}

TEST_F(DebugViews, ShownValuesOfColoursWatchesTextsAndSprites) {
  float rgba[4];
  DebugColour_Split(static_cast<int32_t>(0xff0000ffu), rgba);
  EXPECT_EQ(rgba[0], 1.0f);
  EXPECT_EQ(rgba[1], 0.0f);
  EXPECT_EQ(rgba[3], 1.0f);  // the alpha is kept
  EXPECT_EQ(DebugColour_Join(rgba), static_cast<double>(0xff0000ffu));
  DebugColour_Split(0x80402010, rgba);
  EXPECT_EQ(DebugColour_Join(rgba), static_cast<double>(0x80402010u));

  KKObjectBase* gone = NewStruct();
  const RValue v(4.0);
  gone->SetVariable(Code_Variable_FindAllocSlot("hp"), kNoArrayIndex, &v);
  const RValue ref = Call("ref_create", {Obj(gone), RValue("hp")});
  Call("dbg_watch", {ref});
  EXPECT_EQ(DebugControl_ValueText(LastControl<DBGWatch>()->ref), "4");
  CollectTo(kGCGenerationCount - 1);
  EXPECT_EQ(DebugControl_ValueText(LastControl<DBGWatch>()->ref), "Unable to evaluate");

  // Text over the buffer is cut at a whole character.
  std::string text(1021, 'a');
  text += "\xc3\xa9\xc3\xa9";
  char buffer[1024];
  DebugControl_CopyCut(text, buffer, 1024);
  EXPECT_EQ(std::strlen(buffer), 1023u);
  std::string evenCut(1022, 'a');
  evenCut.append("\xc3\xa9");
  DebugControl_CopyCut(evenCut, buffer, 1024);
  EXPECT_EQ(std::strlen(buffer), 1022u);

  struct Row {
    int image, frames, shown;
  } rows[] = {{0, 4, 0}, {5, 4, 1}, {-1, 4, 3}, {-9, 4, 3}, {3, 0, 0}};
  for (const Row& r : rows) EXPECT_EQ(DebugSprite_Frame(r.image, r.frames), r.shown) << r.image;
}

}  // namespace
