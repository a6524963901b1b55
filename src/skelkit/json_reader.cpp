// The rig document reader: parsing, member helpers, joints, layers, cues.
#include "skelkit/json_reader.h"

#include <climits>
#include <cmath>

#include "skelkit/animation.h"
#include "skelkit/json_context.h"
#include "skelkit/skin.h"

namespace skelkit {
namespace json {

std::string Quote(const std::string& name) {
  return "\"" + name + "\"";
}

void Fail(const std::string& where, const std::string& what) {
  throw ReadError(where + ": " + what);
}

json_object* Member(json_object* object, const char* key) {
  json_object* value = nullptr;
  if (!object || !json_object_object_get_ex(object, key, &value)) return nullptr;
  return value;  // null also for a JSON null
}

namespace {

[[noreturn]] void Mistyped(const std::string& where, const char* key, const char* kind) {
  Fail(where, Quote(key) + " should be " + kind);
}

[[noreturn]] void Missing(const std::string& where, const char* key) {
  Fail(where, Quote(key) + " is missing");
}

bool IsNumber(json_object* v) {
  return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
}

float FiniteNumber(json_object* v, const std::string& where, const char* key) {
  const double d = json_object_get_double(v);
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail(where, Quote(key) + " is not a finite number");
  return float(d);
}

}  // namespace

json_object* Array(json_object* object, const char* key, const std::string& where, bool required) {
  json_object* v = Member(object, key);
  if (!v) {
    if (required) Missing(where, key);
    return nullptr;
  }
  if (!json_object_is_type(v, json_type_array)) Mistyped(where, key, "a list");
  return v;
}

size_t Length(json_object* array) {
  return array ? json_object_array_length(array) : 0;
}

json_object* Element(json_object* array, size_t i, const std::string& where) {
  json_object* v = json_object_array_get_idx(array, i);
  if (!v || !json_object_is_type(v, json_type_object))
    Fail(where, "entry " + std::to_string(i) + " is not an object");
  return v;
}

std::string Text(json_object* object, const char* key, const std::string& where, bool required,
                 const std::string& fallback) {
  json_object* v = Member(object, key);
  if (!v) {
    if (required) Missing(where, key);
    return fallback;
  }
  if (!json_object_is_type(v, json_type_string)) Mistyped(where, key, "a text");
  return std::string(json_object_get_string(v), size_t(json_object_get_string_len(v)));
}

std::string Name(json_object* object, const char* key, const std::string& where) {
  std::string name = Text(object, key, where, true);
  if (name.empty()) Fail(where, Quote(key) + " is empty");
  return name;
}

float Number(json_object* object, const char* key, const std::string& where, float fallback) {
  json_object* v = Member(object, key);
  if (!v) return fallback;
  if (!IsNumber(v)) Mistyped(where, key, "a number");
  return FiniteNumber(v, where, key);
}

float RequiredNumber(json_object* object, const char* key, const std::string& where) {
  if (!Member(object, key)) Missing(where, key);
  return Number(object, key, where, 0);
}

int Whole(json_object* object, const char* key, const std::string& where, int fallback) {
  json_object* v = Member(object, key);
  if (!v) return fallback;
  if (!json_object_is_type(v, json_type_int)) Mistyped(where, key, "a whole number");
  const int64_t n = json_object_get_int64(v);
  if (n < INT_MIN || n > INT_MAX) Fail(where, Quote(key) + " is out of range");
  return int(n);
}

bool Switch(json_object* object, const char* key, const std::string& where, bool fallback) {
  json_object* v = Member(object, key);
  if (!v) return fallback;
  if (!json_object_is_type(v, json_type_boolean)) Mistyped(where, key, "true or false");
  return json_object_get_boolean(v) != 0;
}

float NumberAt(json_object* array, size_t i, const std::string& where) {
  json_object* v = json_object_array_get_idx(array, i);
  if (!v || !IsNumber(v)) Fail(where, "entry " + std::to_string(i) + " is not a number");
  return FiniteNumber(v, where, ("entry " + std::to_string(i)).c_str());
}

void Pair(json_object* object, const char* key, const std::string& where, float* x, float* y) {
  json_object* v = Member(object, key);
  if (!v) return;
  if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 2) {
    Mistyped(where, key, "a list of two numbers");
  }
  const std::string at = where + " " + Quote(key);
  *x = NumberAt(v, 0, at);
  *y = NumberAt(v, 1, at);
}

Color ColourOf(const std::string& text, const std::string& where, bool alpha) {
  const size_t digits = text.size() - 1;
  if (text.empty() || text[0] != '#' || !(digits == 6 || (alpha && digits == 8))) {
    Fail(where, "colour " + Quote(text) + " is not " + (alpha ? "#rrggbb or #rrggbbaa" : "#rrggbb"));
  }
  float parts[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < digits / 2; ++i) {
    int value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = text[1 + 2 * i + k];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) Fail(where, "colour " + Quote(text) + " holds a character that is not a hex digit");
      value = value * 16 + d;
    }
    parts[i] = float(value) / 255.0f;
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

Color Colour(json_object* object, const char* key, const std::string& where, const Color& fallback,
             bool alpha) {
  if (!Member(object, key)) return fallback;
  return ColourOf(Text(object, key, where, true), where, alpha);
}

namespace {

void ReadBones(json_object* root, SkeletonData* data) {
  json_object* list = Array(root, "joints", "rig", true);
  const size_t n = Length(list);
  if (n == 0) Fail("rig", "\"joints\" is empty");
  for (size_t i = 0; i < n; ++i) {
    const auto [j, name, where] =
        Named(list, i, "joints", "joint", [&](auto& n) { return data->FindBone(n); });
    auto bone = std::make_unique<BoneData>();
    bone->index = int(i);
    bone->name = name;
    const std::string parent = Text(j, "parent", where, false);
    if (!parent.empty()) {
      bone->parent = data->FindBone(parent);
      if (!bone->parent) {
        // A later joint of that name is a parent listed after its child.
        for (size_t k = i + 1; k < n; ++k) {
          json_object* later = json_object_array_get_idx(list, k);
          json_object* laterName = Member(later, "name");
          if (laterName && json_object_is_type(laterName, json_type_string) &&
              parent == json_object_get_string(laterName)) {
            Fail(where, "its parent " + Quote(parent) + " comes after it");
          }
        }
        Fail(where, "\"parent\" names an unknown joint " + Quote(parent));
      }
    }
    bone->length = Number(j, "length", where, 0);
    Pair(j, "position", where, &bone->x, &bone->y);
    bone->rotation = Number(j, "angle", where, 0);
    Pair(j, "scale", where, &bone->scaleX, &bone->scaleY);
    Pair(j, "shear", where, &bone->shearX, &bone->shearY);
    bone->inheritRotation = Switch(j, "inheritAngle", where, true);
    bone->inheritScale = Switch(j, "inheritScale", where, true);
    data->bones.push_back(std::move(bone));
  }
}

BlendMode BlendOf(const std::string& text, const std::string& where) {
  if (text == "normal") return BlendMode::Normal;
  if (text == "additive") return BlendMode::Additive;
  if (text == "multiply") return BlendMode::Multiply;
  if (text == "screen") return BlendMode::Screen;
  Fail(where, "\"blend\" " + Quote(text) + " is not normal, additive, multiply or screen");
}

void ReadSlots(json_object* root, SkeletonData* data) {
  json_object* list = Array(root, "layers", "rig", false);
  for (size_t i = 0; i < Length(list); ++i) {
    const auto [s, name, where] =
        Named(list, i, "layers", "layer", [&](auto& n) { return data->FindSlot(n); });
    auto slot = std::make_unique<SlotData>();
    slot->index = int(i);
    slot->name = name;
    const std::string bone = Name(s, "joint", where);
    slot->bone = data->FindBone(bone);
    if (!slot->bone) Fail(where, "\"joint\" names an unknown joint " + Quote(bone));
    slot->color = Colour(s, "colour", where, Color{}, true);
    if (Member(s, "dark")) {
      slot->hasDark = true;
      slot->dark = Colour(s, "dark", where, Color{0, 0, 0, 1}, false);
    }
    slot->attachmentName = Text(s, "shows", where, false);
    slot->blendMode = BlendOf(Text(s, "blend", where, false, "normal"), where);
    data->slots.push_back(std::move(slot));
  }
}

void ReadEvents(json_object* root, SkeletonData* data) {
  json_object* list = Array(root, "cues", "rig", false);
  for (size_t i = 0; i < Length(list); ++i) {
    const auto [e, name, where] = Named(list, i, "cues", "cue", [&](auto& n) { return data->FindEvent(n); });
    auto event = std::make_unique<EventData>();
    event->name = name;
    event->intValue = Whole(e, "int", where, 0);
    event->floatValue = Number(e, "real", where, 0);
    event->stringValue = Text(e, "text", where, false);
    data->events.push_back(std::move(event));
  }
}

// Setup attachments must be found in some skin under their slot.
void CheckSetupAttachments(const SkeletonData& data) {
  for (const auto& slot : data.slots) {
    if (slot->attachmentName.empty()) continue;
    bool found = false;
    for (const auto& skin : data.skins)
      found = found || skin->GetAttachment(slot->index, slot->attachmentName);
    if (!found)
      Fail("layer " + Quote(slot->name), "\"shows\" names an unknown piece " + Quote(slot->attachmentName));
  }
}

}  // namespace
}  // namespace json

std::unique_ptr<SkeletonData> ReadSkeletonJson(SkeletonJson& reader, const char* text, size_t length) {
  reader.error.clear();
  if (!text || length == 0) {
    reader.error = "rig: the text is empty";
    return nullptr;
  }
  if (length > size_t(INT_MAX)) {
    reader.error = "rig: the text is too long";
    return nullptr;
  }
  json_tokener* tokener = json_tokener_new();
  if (!tokener) {
    reader.error = "rig: out of memory";
    return nullptr;
  }
  json_object* root = json_tokener_parse_ex(tokener, text, int(length));
  const json_tokener_error status = json_tokener_get_error(tokener);
  size_t end = json_tokener_get_parse_end(tokener);
  json_tokener_free(tokener);
  if (!root || status != json_tokener_success) {
    json_object_put(root);
    reader.error = status == json_tokener_continue ? "rig: the text ends inside the document"
                                                   : std::string("rig: the text is not valid JSON (") +
                                                         json_tokener_error_desc(status) + ")";
    return nullptr;
  }
  for (; end < length; ++end) {
    const char c = text[end];
    if (c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      json_object_put(root);
      reader.error = "rig: text follows the document at byte " + std::to_string(end);
      return nullptr;
    }
  }
  auto data = std::make_unique<SkeletonData>();
  try {
    if (!json_object_is_type(root, json_type_object)) json::Fail("rig", "the document is not an object");
    if (json::Whole(root, "skelkit", "rig", 0) != 1) json::Fail("rig", "\"skelkit\" must be 1");
    json::ReadBones(root, data.get());
    json::ReadSlots(root, data.get());
    json::ReadEvents(root, data.get());
    json::ReadSkins(root, reader.atlas, data.get());
    json::CheckSetupAttachments(*data);
    json::ReadAnimations(root, data.get());
  } catch (const json::ReadError& e) {
    reader.error = e.what();
    data.reset();
  }
  json_object_put(root);
  return data;
}

}  // namespace skelkit
