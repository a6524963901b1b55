#include "shell/window/wallpaper_config.h"

#include <json-c/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/counted_string.h"
#include "ds/formats/json.h"
#include "shell/loop/command_line.h"
#include "shell/window/wallpaper_link.h"
#include "world/events/event_dispatch.h"

namespace {

constexpr int32_t kConfigEvent = 79;  // other event: the configuration changed

struct ConfigState {
  std::string definitionText;
  std::string initialText;
  // {"type": "config", "value": the values struct}; the keep-alive
  // container holds it while it is current.
  KKObjectBase* object = nullptr;
};
ConfigState g_config;

// Script errors leave by exception: every parsed or built object is held.
struct JsonPut {
  void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

std::string Stringify(json_object* o) {
  return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
}

const RValue* Member(KKObjectBase* o, const char* name) {
  const RValue* v = KKObjectBase_FindVarRefByName(o, name);
  if (!v || v->Kind() == VALUE_UNSET) return nullptr;
  return v;
}

KKObjectBase* StructMember(KKObjectBase* o, const char* name) {
  const RValue* v = Member(o, name);
  return v && RValue_IsObjectOfKind(v, OBJECT_KIND_STRUCT) ? v->obj : nullptr;
}

const char* TextOf(const RValue* v) {
  return v && v->Kind() == VALUE_STRING && v->str ? v->str->text : nullptr;
}

void Put(KKObjectBase* target, const char* name, const RValue* value) {
  KKObjectBase_AddValue(target, name, value, RVALUE_FLAG_ALL_ATTRIBUTES);
}

// Sections deeper than a JSON text can carry to the host are refused; this
// also ends a definition whose section holds itself.
constexpr int32_t kMaxSectionDepth = kJsonMaxDepth;

// Fills a values struct from a definition array; false after raising the
// error. A member without a text name cannot be stored and is left out.
bool WallpaperConfig_Build(KKObjectBase* values, const RValue* array, int32_t depth = 0) {
  if (depth >= kMaxSectionDepth) {
    Error_Report("Error in LiveWallpaper config definition. Sections nest too deeply.");
    return false;
  }
  const RValueArray* a = array->array;
  const int32_t n = a ? a->length : 0;
  for (int32_t i = 0; i < n; ++i) {
    const RValue* element = &a->items[i];
    if (!RValue_IsObjectOfKind(element, OBJECT_KIND_STRUCT)) {
      Error_Report("Error in LiveWallpaper config definition. Array members should be objects.");
      return false;
    }
    KKObjectBase* o = element->obj;
    const RValue* type = Member(o, "type");
    const RValue* name = Member(o, "name");
    const RValue* value = Member(o, "value");
    const RValue* children = Member(o, "children");
    const char* typeText = TextOf(type);
    const char* nameText = TextOf(name);
    if (typeText && std::strcmp(typeText, "section") == 0 && children) {
      if (children->Kind() != VALUE_ARRAY) {
        Error_Report(
            "Error in LiveWallpaper config definition. Expected array in children property in section.");
        return false;
      }
      RValue section;
      Struct_New(&section);
      if (!WallpaperConfig_Build(section.obj, children, depth + 1)) return false;
      if (nameText) Put(values, nameText, &section);
    } else if (name && value) {
      switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_STRING:
          if (nameText) Put(values, nameText, value);
          break;
        case VALUE_BOOL: {
          const RValue real(value->i64 != 0 ? 1.0 : 0.0);
          if (nameText) Put(values, nameText, &real);
          break;
        }
        default:
          Error_Report(
              "Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
              nameText ? nameText : "", static_cast<int>(value->Kind()));
          return false;
      }
    }
  }
  return true;
}

// Copies update's members into target, in the order the update struct lists
// them, replacing the kind of a member of the same name; a struct member
// recurses, and one the target has no struct for leaves the rest of the
// update unapplied. False after raising the error.
bool WallpaperConfig_ApplyUpdate(KKObjectBase* update, KKObjectBase* target) {
  // Gathered first: the members written below may share the update's map.
  std::vector<std::pair<int32_t, RValue>> members;
  if (update->variables)
    MemberMap_ForEach(update->variables, [&](int32_t id, RValue* slot) {
      if (slot->Kind() != VALUE_UNSET) members.emplace_back(id, *slot);
    });
  for (auto& [id, value] : members) {
    const char* name = Code_Variable_GetName(id);
    if (!name) continue;
    switch (value.Kind()) {
      case VALUE_REAL:
      case VALUE_STRING:
      case VALUE_INT32:
      case VALUE_INT64:
        Put(target, name, &value);
        break;
      case VALUE_BOOL:
        target->AddBool(name, value.i64 != 0, RVALUE_FLAG_ALL_ATTRIBUTES);
        break;
      default:
        if (RValue_IsObjectOfKind(&value, OBJECT_KIND_STRUCT)) {
          KKObjectBase* inner = StructMember(target, name);
          if (!inner) return true;
          if (!WallpaperConfig_ApplyUpdate(value.obj, inner)) return false;
          break;
        }
        Error_Report("Error in LiveWallpaper config update. Unsupported value of property '%s' of kind '%i'.",
                     name, static_cast<int>(value.Kind()));
        return false;
    }
  }
  return true;
}

KKObjectBase* Values() {
  return g_config.object ? StructMember(g_config.object, "value") : nullptr;
}

void WallpaperConfig_ApplyValue(const RValue* update) {
  if (!g_config.object) return;
  if (!update || !RValue_IsObjectOfKind(update, OBJECT_KIND_STRUCT)) {
    Error_Report("Error in LiveWallpaper config update. Expected object as argument.");
    return;
  }
  KKObjectBase* values = Values();
  if (!values) return;
  if (!WallpaperConfig_ApplyUpdate(update->obj, values)) return;
  Perform_Event_All(EV_OTHER, kConfigEvent);
}

void WallpaperConfig_ApplyJson(const std::string& text) {
  RValue update;
  if (!RValue_FromJSONText(&update, text.c_str())) {
    Error_Report("JSON parse error of LiveWallpaper config update.");
    return;
  }
  WallpaperConfig_ApplyValue(&update);
}

void SendConfig(WallpaperLink* link) {
  if (link && g_config.object) link->Send(WallpaperConfig_Text());
}

// The link of a running wallpaper; none in window mode.
WallpaperLink* WallpaperHostLink() {
  return Runner_Options().wallpaper ? WallpaperNetwork_Get() : nullptr;
}

void F_WallpaperSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructUndefined(&result);
  if (args[0].Kind() != VALUE_ARRAY) {
    Error_Report("Error in LiveWallpaper config definition. Expected array.");
    return;
  }
  RValue values;
  Struct_New(&values);
  if (!WallpaperConfig_Build(values.obj, &args[0])) {
    Error_Report("Error parsing LiveWallpaper initial config.");
    return;
  }
  WallpaperConfig_Clear();
  JsonPtr message(json_object_new_object());
  json_object_object_add(message.get(), "type", json_object_new_string("config_definition"));
  json_object_object_add(message.get(), "value", RValue_ToJSONObject(&args[0]));
  g_config.definitionText = Stringify(message.get());
  RValue object;
  KKObjectBase* config = Struct_New(&object);
  config->AddString("type", "config", RVALUE_FLAG_ALL_ATTRIBUTES);
  Put(config, "value", &values);
  g_config.object = config;
  ObjectContainer_Add(config);
  const JsonPtr initial(Struct_ToJSONObject(values.obj));
  g_config.initialText = Stringify(initial.get());
  Perform_Event_All(EV_OTHER, kConfigEvent);
  WallpaperConfig_SendAll(WallpaperHostLink());
}

bool GetWallpaperConfig(CInstance*, int32_t, RValue* out) {
  return WallpaperConfig_Get(out);
}

}  // namespace

std::string WallpaperConfig_DefinitionText() {
  return g_config.definitionText;
}

std::string WallpaperConfig_Text() {
  if (!g_config.object) return {};
  const JsonPtr json(Struct_ToJSONObject(g_config.object));
  return Stringify(json.get());
}

void WallpaperConfig_SendAll(WallpaperLink* link) {
  if (!link) return;
  if (!g_config.definitionText.empty()) link->Send(g_config.definitionText);
  SendConfig(link);
}

bool WallpaperConfig_Get(RValue* out) {
  KKObjectBase* values = Values();
  if (!values) return false;
  RValue_SetObject(out, values);
  return true;
}

void WallpaperConfig_Clear() {
  if (g_config.object) ObjectContainer_Remove(g_config.object);
  g_config = ConfigState{};
}

void WallpaperConfig_HandleMessage(WallpaperLink* link, const std::string& text) {
  RValue message;
  if (!RValue_FromJSONText(&message, text.c_str())) {
    Error_Report("JSON parse error of packet.");
    return;
  }
  if (!RValue_IsObjectOfKind(&message, OBJECT_KIND_STRUCT)) {
    Error_Report("Unsupported structure of packet.");
    return;
  }
  const char* kind = TextOf(Member(message.obj, "type"));
  const RValue* value = Member(message.obj, "value");
  if (!kind) return;
  if (std::strcmp(kind, "config_update") == 0) {
    WallpaperConfig_ApplyValue(value);
  } else if (std::strcmp(kind, "config_reset") == 0) {
    if (g_config.object) WallpaperConfig_ApplyJson(g_config.initialText);
    SendConfig(link);
  } else if (std::strcmp(kind, "connected") == 0) {
    if (value) WallpaperConfig_ApplyValue(value);
    WallpaperConfig_SendAll(link);
  }
}

void WallpaperConfig_RegisterBuiltins() {
  Code_Function_Add("wallpaper_set_config", F_WallpaperSetConfig, 1);
}

void WallpaperConfig_RegisterVariables() {
  Variable_BuiltIn_Replace("wallpaper_config", GetWallpaperConfig, nullptr);
}
