// The debug views' controls.
#include "debug/debug_controls.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/values/operators.h"
#include "core/values/value_compare.h"
#include "debug/dbg_ref.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "ds/formats/json.h"
#include "gfx/images/texture_page.h"
#include "world/events/event_dispatch.h"

namespace {

std::string TextOf(const RValue& v) {
  char* text = RValue_ToText(&v);
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

void StoreRef(const DbgRef* ref, json_object* object) {
  RValue v;
  if (ref == nullptr || !ref->Get(&v)) return;
  // An existing member of that name is replaced.
  json_object_object_add(object, ref->name, RValue_ToJSONObject(&v));
}

void LoadRef(const DbgRef* ref, const char* name, json_object* value) {
  if (ref == nullptr || name == nullptr || std::strcmp(name, ref->name) != 0) return;
  RValue v;
  RValue_FromJSONObject(&v, value);
  ref->Set(&v);
}

}  // namespace

std::string DebugControl_ValueText(const DbgRef* ref) {
  RValue v;
  if (ref == nullptr || !ref->Get(&v)) return "Unable to evaluate";
  return TextOf(v);
}

void DebugControl_CopyCut(const std::string& text, char* buffer, int size) {
  if (size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  // Back off continuation bytes so no character is split.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

DBGLabelled::DBGLabelled(const char* text, DbgRef* r) : label(DebugText_Copy(text)), ref(r) {}

DBGLabelled::~DBGLabelled() {
  delete[] label;
}

void DBGLabelled::StoreValues(json_object* object) {
  StoreRef(ref, object);
}

void DBGLabelled::LoadValue(const char* name, json_object* value) {
  LoadRef(ref, name, value);
}

void DBGLabelled::BeginRow() const {
  ImGui::TextUnformatted(label);
  ImGui::NextColumn();
}

std::string DBGLabelled::HiddenLabel() const {
  char text[32];
  std::snprintf(text, sizeof text, "##%p", static_cast<const void*>(this));
  return text;
}

DBGButton::DBGButton(const char* text, DbgRef* r, int w, int h)
    : label(DebugText_Copy(text)), ref(r), width(w), height(h) {
  fullWidth = 1;
}

DBGButton::~DBGButton() {
  delete[] label;
}

bool DBGButton::Press() const {
  RValue v;
  if (ref == nullptr || !ref->Get(&v) || !Value_IsCallable(&v)) return false;
  QueueMethodCall(&v, nullptr);
  return true;
}

void DBGButton::Draw() {
  if (ref == nullptr) return;
  RValue v;
  const bool callable = ref->Get(&v) && Value_IsCallable(&v);
  ImGui::BeginDisabled(!callable);
  if (ImGui::Button(label, ImVec2(static_cast<float>(width), static_cast<float>(height))) && callable)
    QueueMethodCall(&v, nullptr);
  ImGui::EndDisabled();
}

void DBGCheckBox::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    state = readable && RValue_AsBool(&v);
    ImGui::BeginDisabled(!readable);
    if (ImGui::Checkbox(HiddenLabel().c_str(), &state)) {
      RValue written(state);
      ref->Set(&written);
    }
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

void DebugColour_Split(int32_t colour, float rgba[4]) {
  const uint32_t c = static_cast<uint32_t>(colour);
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>((c >> (8 * i)) & 0xff) / 255.0f;
}

double DebugColour_Join(const float rgba[4]) {
  uint32_t c = 0;
  for (int i = 0; i < 4; ++i) {
    // The float of k / 255 times 255 can land a hair under k; round it.
    const double part = std::trunc(static_cast<double>(rgba[i]) * 255.0 + 1e-4);
    c |= static_cast<uint32_t>(std::fmin(std::fmax(part, 0.0), 255.0)) << (8 * i);
  }
  return static_cast<double>(c);
}

void DBGColour::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    float rgba[4];
    DebugColour_Split(readable ? RValue_AsInt32(&v) : -1, rgba);
    ImGui::BeginDisabled(!readable);
    if (ImGui::ColorEdit3(HiddenLabel().c_str(), rgba, 0)) {
      RValue written(DebugColour_Join(rgba));
      ref->Set(&written);
    }
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

DBGDropDown::DBGDropDown(const char* text, DbgRef* r, const char* specText) : DBGLabelled(text, r) {
  spec = DebugText_Copy(specText);
  int64_t next = 0;
  char* entry = spec;
  while (true) {
    char* comma = std::strchr(entry, ',');
    if (comma != nullptr) *comma = '\0';
    char* colon = std::strchr(entry, ':');
    int64_t value = next;
    if (colon != nullptr) {
      *colon = '\0';
      value = std::strtoll(colon + 1, nullptr, 10);
    }
    labels.push_back(entry);
    numbers.push_back(value);
    next = value + 1;
    if (comma == nullptr) break;
    entry = comma + 1;
  }
  count = static_cast<int>(labels.size());
}

DBGDropDown::DBGDropDown(const char* text, DbgRef* r, const std::vector<RValue>& entries,
                         const std::vector<std::string>& names)
    : DBGLabelled(text, r), values(entries) {
  count = static_cast<int>(values.size());
  ownLabels.resize(values.size());
  // A value without a label of its own shows its text.
  for (size_t i = 0; i < values.size(); ++i) ownLabels[i] = i < names.size() ? names[i] : TextOf(values[i]);
  for (const std::string& s : ownLabels) labels.push_back(s.c_str());
}

DBGDropDown::~DBGDropDown() {
  delete[] spec;
}

int DBGDropDown::Shown() const {
  RValue v;
  if (ref == nullptr || !ref->Get(&v)) return 0;
  if (spec != nullptr) {
    const double d = v.Kind() == VALUE_REAL ? v.real : RValue_AsReal(&v);
    for (int i = 0; i < count; ++i)
      if (static_cast<double>(numbers[static_cast<size_t>(i)]) == d) return i;
    return 0;
  }
  for (int i = 0; i < count; ++i)
    if (RValue_Compare(&values[static_cast<size_t>(i)], &v, Math_Epsilon(), false) == 0) return i;
  return 0;
}

void DBGDropDown::Choose(int i) const {
  if (ref == nullptr || i < 0 || i >= count) return;
  if (spec != nullptr) {
    RValue written(static_cast<double>(numbers[static_cast<size_t>(i)]));
    ref->Set(&written);
  } else {
    ref->Set(&values[static_cast<size_t>(i)]);
  }
}

void DBGDropDown::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    int current = Shown();
    ImGui::BeginDisabled(!readable);
    if (ImGui::Combo(HiddenLabel().c_str(), &current, labels.data(), count, 4)) Choose(current);
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

void DBGSameLine::Draw() {
  ImGui::SameLine();
}

void DBGSlider::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    float value = readable ? static_cast<float>(RValue_AsReal(&v)) : 0.0f;
    ImGui::BeginDisabled(!readable);
    if (ImGui::SliderFloat(HiddenLabel().c_str(), &value, static_cast<float>(min), static_cast<float>(max),
                           "%.3f", 0)) {
      RValue written(static_cast<double>(value));
      ref->Set(&written);
    }
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

void DBGSliderInt::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    int value = readable ? RValue_AsInt32(&v) : 0;
    ImGui::BeginDisabled(!readable);
    if (ImGui::SliderInt(HiddenLabel().c_str(), &value, static_cast<int>(min), static_cast<int>(max), "%d",
                         0)) {
      RValue written(static_cast<double>(value));
      ref->Set(&written);
    }
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

DBGSprite::DBGSprite(const char* text, DbgRef* s, DbgRef* i)
    : label(DebugText_Copy(text)), sprite(s), image(i) {}

DBGSprite::~DBGSprite() {
  delete[] label;
}

int32_t DebugSprite_Frame(int32_t image, int32_t frameCount) {
  if (frameCount <= 0) return 0;
  const int32_t f = image % frameCount;
  return f < 0 ? f + frameCount : f;
}

void DBGSprite::Draw() {
  ImGui::TextUnformatted(label);
  ImGui::NextColumn();
  RValue s, i;
  const bool readable = sprite != nullptr && image != nullptr && sprite->Get(&s) && image->Get(&i);
  ImGui::BeginDisabled(!readable);
  CSprite* record = readable ? Sprite_Get(RValue_AsInt32(&s)) : nullptr;
  if (record != nullptr && record->frameCount > 0 && !record->tpes.empty() && record->tpes[0] != nullptr) {
    const int32_t frame = DebugSprite_Frame(RValue_AsInt32(&i), record->frameCount);
    ImGui::Text("%s - frame %d/%d", record->name ? record->name : "", frame, record->frameCount);
    const TPageEntry* tpe = static_cast<size_t>(frame) < record->tpes.size() ? record->tpes[frame] : nullptr;
    TextureEntry* texture = tpe ? GR_Texture_Get(tpe->texture, true, false, false, false) : nullptr;
    if (texture != nullptr && texture->texture != nullptr) {
      const float cx = ImGui::GetCursorPosX(), cy = ImGui::GetCursorPosY();
      ImGui::SetCursorPos(ImVec2(cx + tpe->x_offset, cy + tpe->y_offset));
      const ImVec2 uv0(tpe->x * texture->texelWidth, tpe->y * texture->texelHeight);
      const ImVec2 uv1((tpe->x + tpe->w) * texture->texelWidth, (tpe->y + tpe->h) * texture->texelHeight);
      ImGui::Image(static_cast<ImTextureID>(texture->texture), ImVec2(tpe->crop_width, tpe->crop_height), uv0,
                   uv1);
      ImGui::SetCursorPos(
          ImVec2(cx + static_cast<float>(record->width), cy + static_cast<float>(record->height)));
    }
  }
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

void DBGSprite::StoreValues(json_object* object) {
  StoreRef(sprite, object);
  StoreRef(image, object);
}

void DBGSprite::LoadValue(const char* name, json_object* value) {
  LoadRef(sprite, name, value);
  LoadRef(image, name, value);
}

DBGText::DBGText(const char* t, DbgRef* r) : text(DebugText_Copy(t)), ref(r) {
  fullWidth = 1;
}

DBGText::~DBGText() {
  delete[] text;
}

void DBGText::Draw() {
  if (ref == nullptr) {
    ImGui::TextUnformatted(text);
    return;
  }
  ImGui::TextUnformatted(DebugControl_ValueText(ref).c_str());
}

DBGTextInput::DBGTextInput(const char* text, DbgRef* r)
    : DBGLabelled(text, r), buffer(new char[kBufferSize]) {
  buffer[0] = '\0';
}

DBGTextInput::~DBGTextInput() {
  delete[] buffer;
}

void DBGTextInput::Refresh() {
  RValue v;
  if (ref == nullptr || !ref->Get(&v)) RValue_ConstructFromReal(&v, 0);
  DebugControl_CopyCut(TextOf(v), buffer, kBufferSize);
}

void DBGTextInput::Draw() {
  BeginRow();
  if (ref != nullptr) {
    RValue v;
    const bool readable = ref->Get(&v);
    Refresh();
    ImGui::BeginDisabled(!readable);
    if (ImGui::InputText(HiddenLabel().c_str(), buffer, kBufferSize - 1, 0, nullptr, nullptr)) {
      RValue written(static_cast<const char*>(buffer));
      ref->Set(&written);
    }
    ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}

void DBGWatch::Draw() {
  BeginRow();
  if (ref != nullptr) ImGui::TextUnformatted(DebugControl_ValueText(ref).c_str());
  ImGui::NextColumn();
}
