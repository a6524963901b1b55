// Debug views and sections, their window, and the dbg_ builtins.
#include "debug/debug_view.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "debug/dbg_ref.h"
#include "debug/debug_controls.h"
#include "debug/debug_overlay.h"
#include "draw/graphics/graphics_builtins.h"
#include "ds/formats/json.h"

namespace {

template <typename T>
void Link(T* item, T** first, T** last) {
  item->prev = *last;
  item->next = nullptr;
  if (*last != nullptr) (*last)->next = item;
  *last = item;
  if (*first == nullptr) *first = item;
}

template <typename T>
void Unlink(T* item, T** first, T** last) {
  if (item->prev != nullptr) item->prev->next = item->next;
  if (item->next != nullptr) item->next->prev = item->prev;
  if (*first == item) *first = static_cast<T*>(item->next);
  if (*last == item) *last = static_cast<T*>(item->prev);
  item->next = item->prev = nullptr;
}

// Every creation shows the overlay and opens the views' window.
void Shown() {
  DebugOverlayFlags |= kOverlayShown | kOverlayDebugViewWindow;
}

// Calls a builtin by name (the clipboard ones); false when it is not there.
bool CallBuiltin(const char* name, RValue* result, int argc, RValue* args) {
  const int32_t index = Code_Function_FindBuiltin(name);
  if (index < 0) return false;
  Code_Function_Call(index, *result, nullptr, nullptr, argc, args);
  return true;
}

}  // namespace

DBGSection::DBGSection(const char* sectionName) : name(DebugText_Copy(sectionName)) {}

DBGSection::~DBGSection() {
  while (firstControl != nullptr) {
    DBGControl* next = firstControl->next;
    delete firstControl;
    firstControl = next;
  }
  delete[] name;
}

void DBGSection::Append(DBGControl* control) {
  Link(control, &firstControl, &lastControl);
}

std::string DBGSection::CopyText() const {
  json_object* object = json_object_new_object();
  for (DBGControl* c = firstControl; c != nullptr; c = c->next) c->StoreValues(object);
  std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
  json_object_put(object);
  return text;
}

bool DBGSection::PasteText(const char* text) const {
  if (text == nullptr) return false;
  json_object* parsed = Json_Parse(text);
  if (parsed == nullptr) return false;
  const bool isObject = json_object_get_type(parsed) == json_type_object;
  if (isObject) {
    json_object_object_foreach(parsed, key, value) {
      for (DBGControl* c = firstControl; c != nullptr; c = c->next) c->LoadValue(key, value);
    }
  }
  json_object_put(parsed);
  return isObject;
}

void DBGSection::Draw() {
  const bool isOpen =
      ImGui::CollapsingHeader(name, ImGuiTreeNodeFlags_AllowItemOverlap | ImGuiTreeNodeFlags_DefaultOpen);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 122);
  if (ImGui::Button("Copy##foo", ImVec2(60, 20))) {
    RValue result;
    RValue text(CopyText().c_str());
    CallBuiltin("clipboard_set_text", &result, 1, &text);
  }
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 60);
  if (ImGui::Button("Paste##foo", ImVec2(60, 20))) {
    RValue has, text;
    if (CallBuiltin("clipboard_has_text", &has, 0, nullptr) && RValue_AsBool(&has) &&
        CallBuiltin("clipboard_get_text", &text, 0, nullptr))
      PasteText(text.Text());
  }
  if (!isOpen) return;
  int prev = 1;
  for (DBGControl* c = firstControl; c != nullptr; c = c->next) {
    ImGui::PushID(c->id);
    if ((c->fullWidth & layout) != prev) ImGui::Columns(c->fullWidth == 1 ? 1 : 2, nullptr, true);
    prev = c->fullWidth & layout;
    c->Draw();
    ImGui::PopID();
  }
  ImGui::Columns(1, nullptr, true);
}

DBGView::DBGView(const char* viewName, bool shown, int px, int py, int w, int h)
    : name(DebugText_Copy(viewName)), visible(shown), x(px), y(py), width(w), height(h) {}

DBGView::~DBGView() {
  while (firstSection != nullptr) {
    DBGSection* next = static_cast<DBGSection*>(firstSection->next);
    delete firstSection;
    firstSection = next;
  }
  delete[] name;
}

void DBGView::Append(DBGSection* section) {
  Link<DBGControl>(section, reinterpret_cast<DBGControl**>(&firstSection),
                   reinterpret_cast<DBGControl**>(&lastSection));
}

bool DBGView::Delete() {
  TQDebugViewControl* w = DebugView_Window();
  for (DBGView* v = w->firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) {
    if (v != this) continue;
    Unlink<DBGControl>(this, reinterpret_cast<DBGControl**>(&w->firstView),
                       reinterpret_cast<DBGControl**>(&w->lastView));
    delete this;
    return true;
  }
  return false;
}

void DBGView::Draw() {
  if (x != -1 || y != -1)
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)), ImGuiCond_Once);
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)), ImGuiCond_Once);
  ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
  if (!visible) return;
  if (ImGui::Begin(name, &visible, 0)) {
    ImGui::BeginChild("##Sections", ImVec2(0, 0), false);
    for (DBGSection* s = firstSection; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
      ImGui::PushID(s->id);
      s->Draw();
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  collapsed = ImGui::IsWindowCollapsed();
  ImGui::End();
}

TQDebugViewControl::TQDebugViewControl()
    : TQDebugWindowBase("DebugView", kOverlayShown | kOverlayDebugViewWindow) {}

TQDebugViewControl::~TQDebugViewControl() {
  while (firstView != nullptr) {
    DBGView* next = static_cast<DBGView*>(firstView->next);
    delete firstView;
    firstView = next;
  }
}

void TQDebugViewControl::Draw() {
  for (DBGView* v = firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) v->Draw();
}

void TQDebugViewControl::AddControl(DBGControl* control) {
  if (firstView == nullptr) DebugView_AddView("Default", true, -1, -1, 500, 400);
  if (lastView->lastSection == nullptr) lastView->Append(new DBGSection("Default"));
  lastView->lastSection->Append(control);
}

TQDebugViewControl* DebugView_Window() {
  static TQDebugViewControl* window = new TQDebugViewControl();
  return window;
}

DBGView* DebugView_AddView(const char* name, bool visible, int x, int y, int width, int height) {
  TQDebugViewControl* w = DebugView_Window();
  auto* view = new DBGView(name, visible, x, y, width, height);
  Link<DBGControl>(view, reinterpret_cast<DBGControl**>(&w->firstView),
                   reinterpret_cast<DBGControl**>(&w->lastView));
  return view;
}

DBGSection* DebugView_AddSection(const char* name) {
  TQDebugViewControl* w = DebugView_Window();
  if (w->firstView == nullptr) DebugView_AddView("Default", true, -1, -1, 500, 400);
  auto* section = new DBGSection(name);
  w->lastView->Append(section);
  return section;
}

bool DebugView_DeleteSection(DBGSection* section) {
  TQDebugViewControl* w = DebugView_Window();
  for (DBGView* v = w->firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) {
    for (DBGSection* s = v->firstSection; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
      if (s != section) continue;
      Unlink<DBGControl>(s, reinterpret_cast<DBGControl**>(&v->firstSection),
                         reinterpret_cast<DBGControl**>(&v->lastSection));
      delete s;
      return true;
    }
  }
  return false;
}

void DebugView_FreeAll() {
  TQDebugViewControl* w = DebugView_Window();
  while (w->firstView != nullptr) w->firstView->Delete();
}

// ---- Builtins --------------------------------------------------------------

namespace {

// The reference argument: null (nothing is created) for a value outside the
// table; a value of another type is reported.
DbgRef* RefArg(RValue* args, int argc, int i) {
  if (i >= argc) return nullptr;
  const int32_t index = Arg_GetRefIndex(args, i, REF_DBGREF, DbgRef_Capacity(), nullptr, false);
  return DbgRef_At(index);
}

// The label argument, or the reference's name.
const char* LabelArg(RValue* args, int argc, int i, const DbgRef* ref) {
  if (i < argc && !args[i].IsUndefined()) return Arg_GetString(args, i);
  return ref ? ref->name : "";
}

void Add(DBGControl* control) {
  DebugView_Window()->AddControl(control);
  Shown();
}

}  // namespace

void DebugView_AddButton(const char* label, DbgRef* ref, int width, int height) {
  Add(new DBGButton(label, ref, width, height));
}

void DebugView_AddCheckBox(const char* label, DbgRef* ref) {
  Add(new DBGCheckBox(label, ref));
}

void DebugView_AddColour(const char* label, DbgRef* ref) {
  Add(new DBGColour(label, ref));
}

void DebugView_AddDropDownFromText(const char* label, DbgRef* ref, const char* entries) {
  Add(new DBGDropDown(label, ref, entries));
}

void DebugView_AddDropDownFromArrays(const char* label, DbgRef* ref, const std::vector<RValue>& values,
                                     const std::vector<std::string>& names) {
  Add(new DBGDropDown(label, ref, values, names));
}

void DebugView_AddSameLine() {
  Add(new DBGSameLine());
}

void DebugView_AddSlider(const char* label, DbgRef* ref, double min, double max) {
  Add(new DBGSlider(label, ref, min, max));
}

void DebugView_AddSliderInt(const char* label, DbgRef* ref, double min, double max) {
  Add(new DBGSliderInt(label, ref, min, max));
}

void DebugView_AddSprite(const char* label, DbgRef* sprite, DbgRef* image) {
  Add(new DBGSprite(label, sprite, image));
}

void DebugView_AddText(const char* text, DbgRef* ref) {
  Add(new DBGText(text, ref));
}

void DebugView_AddTextInput(const char* label, DbgRef* ref) {
  Add(new DBGTextInput(label, ref));
}

void DebugView_AddWatch(const char* label, DbgRef* ref) {
  Add(new DBGWatch(label, ref));
}

namespace {

double RealArg(RValue* args, int argc, int i, double fallback) {
  return i < argc ? Arg_GetReal(args, i) : fallback;
}

// A real limit as an int32: truncated, then held inside the int32 range.
int32_t Int32Limit(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (d >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(d);
}

void PointerResult(RValue& result, void* p) {
  result.ptr = p;
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void F_DbgView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = argc > 0 ? Arg_GetString(args, 0) : "";
  const bool visible = argc > 1 ? Arg_GetBool(args, 1) : true;
  const int x = argc > 2 ? Arg_GetInt32(args, 2) : -1;
  const int y = argc > 3 ? Arg_GetInt32(args, 3) : -1;
  const int w = argc > 4 ? Arg_GetInt32(args, 4) : 500;
  const int h = argc > 5 ? Arg_GetInt32(args, 5) : 400;
  DBGView* view = DebugView_AddView(name, visible, x, y, w, h);
  Shown();
  PointerResult(result, view);
}

void F_DbgViewDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  auto* view = static_cast<DBGView*>(Arg_GetPointer(args, 0));
  // A pointer no longer listed is ignored, never dereferenced.
  TQDebugViewControl* w = DebugView_Window();
  for (DBGView* v = w->firstView; v != nullptr; v = static_cast<DBGView*>(v->next))
    if (v == view) {
      v->Delete();
      return;
    }
}

void F_DbgSection(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  DBGSection* section = DebugView_AddSection(Arg_GetString(args, 0));
  Shown();
  PointerResult(result, section);
}

void F_DbgSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  DebugView_DeleteSection(static_cast<DBGSection*>(Arg_GetPointer(args, 0)));
}

void F_DbgSlider(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref == nullptr) return;
  const double min = RealArg(args, argc, 1, DBL_MIN), max = RealArg(args, argc, 2, DBL_MAX);
  DebugView_AddSlider(LabelArg(args, argc, 3, ref), ref, min, max);
}

void F_DbgSliderInt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref == nullptr) return;
  // The default limits are no int32s: they are held inside the range.
  const double min = Int32Limit(RealArg(args, argc, 1, DBL_MIN));
  const double max = Int32Limit(RealArg(args, argc, 2, DBL_MAX));
  DebugView_AddSliderInt(LabelArg(args, argc, 3, ref), ref, min, max);
}

bool IsArray(const RValue* args, int argc, int i) {
  return i < argc && args[i].Kind() == VALUE_ARRAY && args[i].array != nullptr;
}

void F_DbgDropDown(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref == nullptr || argc < 2) return;
  const int labelAt = IsArray(args, argc, 2) ? 3 : 2;
  const char* label = LabelArg(args, argc, labelAt, ref);
  if (!IsArray(args, argc, 1)) {
    DebugView_AddDropDownFromText(label, ref, Arg_GetString(args, 1));
    return;
  }
  const RValueArray* values = args[1].array;
  const RValueArray* names = IsArray(args, argc, 2) ? args[2].array : values;
  std::vector<RValue> entries(values->items, values->items + values->length);
  std::vector<std::string> labels;
  for (int32_t i = 0; i < names->length && i < values->length; ++i)
    labels.emplace_back(Arg_GetString(names->items, i));
  DebugView_AddDropDownFromArrays(label, ref, entries, labels);
}

void F_DbgWatch(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref != nullptr) DebugView_AddWatch(LabelArg(args, argc, 1, ref), ref);
}

void F_DbgSameLine(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugView_AddSameLine();
}

void F_DbgButton(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  const char* label = Arg_GetString(args, 0);
  DbgRef* ref = nullptr;
  if (args[1].Kind() == VALUE_OBJECT) {
    if (!Value_IsCallable(&args[1])) {
      Error_ReportText("argument 1 needs to be function");
      return;
    }
    static int counter = 0;
    char name[48];
    std::snprintf(name, sizeof name, "@@DbgRef%d@@", counter++);
    const int32_t slot = Code_Variable_FindAllocSlot(name);
    KKObjectBase* global = Object_GlobalObject();
    global->SetVariable(slot, kNoArrayIndex, &args[1]);
    ref = DbgRef_At(DbgRef_CreateVariable(name, global, slot, kNoArrayIndex));
  } else if (args[1].Kind() == VALUE_REF) {
    ref = RefArg(args, argc, 1);
  }
  if (ref == nullptr) return;
  const int w = argc > 2 ? Arg_GetInt32(args, 2) : 150;
  const int h = argc > 3 ? Arg_GetInt32(args, 3) : 25;
  if (argc > 4) Arg_GetInt32(args, 4);  // read and not used
  DebugView_AddButton(label, ref, w, h);
}

void F_DbgTextInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref != nullptr) DebugView_AddTextInput(LabelArg(args, argc, 1, ref), ref);
}

void F_DbgCheckbox(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref != nullptr) DebugView_AddCheckBox(LabelArg(args, argc, 1, ref), ref);
}

void F_DbgColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* ref = RefArg(args, argc, 0);
  if (ref != nullptr) DebugView_AddColour(LabelArg(args, argc, 1, ref), ref);
}

void F_DbgText(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (args[0].Kind() == VALUE_REF) {
    DbgRef* ref = RefArg(args, argc, 0);
    if (ref != nullptr) DebugView_AddText(ref->name, ref);
    return;
  }
  DebugView_AddText(Arg_GetString(args, 0), nullptr);
}

void F_DbgSprite(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  DbgRef* sprite = RefArg(args, argc, 0);
  DbgRef* image = RefArg(args, argc, 1);
  if (sprite == nullptr || image == nullptr) return;
  DebugView_AddSprite(LabelArg(args, argc, 2, sprite), sprite, image);
}

}  // namespace

void DebugView_RegisterBuiltins() {
  const struct {
    const char* name;
    TQL_BuiltinFunction function;
    int count;
  } kBuiltins[] = {
      {"ref_create", F_RefCreate, -1},
      {"dbg_view", F_DbgView, -1},
      {"dbg_section", F_DbgSection, 1},
      {"dbg_slider", F_DbgSlider, -1},
      {"dbg_drop_down", F_DbgDropDown, -1},
      {"dbg_watch", F_DbgWatch, -1},
      {"dbg_same_line", F_DbgSameLine, 0},
      {"dbg_button", F_DbgButton, -1},
      {"dbg_text_input", F_DbgTextInput, -1},
      {"dbg_checkbox", F_DbgCheckbox, -1},
      {"dbg_colour", F_DbgColour, -1},
      {"dbg_color", F_DbgColour, -1},
      {"dbg_text", F_DbgText, 1},
      {"dbg_sprite", F_DbgSprite, -1},
      {"dbg_view_delete", F_DbgViewDelete, 1},
      {"dbg_section_delete", F_DbgSectionDelete, 1},
      {"dbg_slider_int", F_DbgSliderInt, -1},
  };
  for (const auto& b : kBuiltins) Graphics_TakeBuiltin(b.name, b.function, b.count);
}
