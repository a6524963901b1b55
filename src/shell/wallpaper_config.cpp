#include "shell/wallpaper_config.h"

#include <json-c/json.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/counted_string.h"
#include "core/error.h"
#include "core/object_base.h"
#include "ds/json.h"
#include "instance/event_dispatch.h"
#include "shell/command_line.h"
#include "shell/wallpaper_link.h"

namespace {

constexpr int32_t kConfigEvent = 79;  // other event: the configuration changed

struct ConfigState {
  std::string definitionText;
  std::string initialText;
  json_object* values = nullptr;  // the values struct, as JSON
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

json_object* Message(const char* type, json_object* value) {
  json_object* m = json_object_new_object();
  json_object_object_add(m, "type", json_object_new_string(type));
  json_object_object_add(m, "value", value);
  return m;
}

const RValue* Member(KKObjectBase* o, const char* name) {
  const RValue* v = KKObjectBase_FindVarRefByName(o, name);
  if (!v || (v->kind & RVALUE_KIND_MASK) == VALUE_UNSET) return nullptr;
  return v;
}

// One values object from a definition array; false after raising the error.
bool Build(json_object* values, const RValue* array) {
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
    const bool isSection = type && (type->kind & RVALUE_KIND_MASK) == VALUE_STRING && type->str &&
                           std::strcmp(type->str->text, "section") == 0;
    // A name that is not a string cannot name a member.
    const char* nameText = name && (name->kind & RVALUE_KIND_MASK) == VALUE_STRING ? (name->str ? name->str->text : nullptr) : nullptr;
    if (isSection && children) {
      if ((children->kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
        Error_Report("Error in LiveWallpaper config definition. Expected array in children property in section.");
        return false;
      }
      JsonPtr section(json_object_new_object());
      if (!Build(section.get(), children)) return false;
      json_object_object_add(values, nameText ? nameText : "", section.release());
    } else if (name && value) {
      json_object* def;
      switch (value->kind & RVALUE_KIND_MASK) {
        case VALUE_REAL:
          def = json_object_new_double(value->real);
          break;
        case VALUE_INT32:
          def = json_object_new_int(value->i32);
          break;
        case VALUE_INT64:
          def = json_object_new_int64(value->i64);
          break;
        case VALUE_STRING:
          def = json_object_new_string(value->str ? value->str->text : "");
          break;
        case VALUE_BOOL:
          def = json_object_new_double(value->i64 != 0 ? 1 : 0);
          break;
        default:
          Error_Report("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                       nameText ? nameText : "", static_cast<int>(value->kind & RVALUE_KIND_MASK));
          return false;
      }
      json_object_object_add(values, nameText ? nameText : "", def);
    }
  }
  return true;
}

int KindOf(json_object* v) {
  switch (json_object_get_type(v)) {
    case json_type_array:
      return VALUE_ARRAY;
    case json_type_null:
      return VALUE_PTR;
    default:
      return VALUE_OBJECT;
  }
}

// Copies update's members into target; an object member recurses, and one
// the target has no object for leaves the rest of the update unapplied.
// False after raising the error.
bool ApplyUpdate(json_object* update, json_object* target) {
  json_object_object_foreach(update, name, value) {
    switch (json_object_get_type(value)) {
      case json_type_double:
      case json_type_int:
      case json_type_string:
      case json_type_boolean:
        json_object_object_add(target, name, json_object_get(value));
        break;
      case json_type_object: {
        json_object* inner = nullptr;
        if (!json_object_object_get_ex(target, name, &inner) || json_object_get_type(inner) != json_type_object)
          return true;
        if (!ApplyUpdate(value, inner)) return false;
        break;
      }
      default:
        Error_Report("Error in LiveWallpaper config update. Unsupported value of property '%s' of kind '%i'.", name,
                     KindOf(value));
        return false;
    }
  }
  return true;
}

void ApplyValue(json_object* update) {
  if (!g_config.values) return;
  if (json_object_get_type(update) != json_type_object) {
    Error_Report("Error in LiveWallpaper config update. Expected object as argument.");
    return;
  }
  if (!ApplyUpdate(update, g_config.values)) return;
  Perform_Event_All(EV_OTHER, kConfigEvent);
}

void ApplyJson(const std::string& text) {
  JsonPtr update(Json_Parse(text.c_str()));
  if (!update) {
    Error_Report("JSON parse error of LiveWallpaper config update.");
    return;
  }
  ApplyValue(update.get());
}

void SendConfig(WallpaperLink* link) {
  if (link && g_config.values) link->Send(WallpaperConfig_Text());
}

// The link of a running wallpaper; none in window mode.
WallpaperLink* WallpaperHostLink() {
  return Runner_Options().wallpaper ? WallpaperNetwork_Get() : nullptr;
}

void F_WallpaperSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructUndefined(&result);
  if ((args[0].kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
    Error_Report("Error in LiveWallpaper config definition. Expected array.");
    return;
  }
  JsonPtr values(json_object_new_object());
  if (!Build(values.get(), &args[0])) {
    Error_Report("Error parsing LiveWallpaper initial config.");
    return;
  }
  WallpaperConfig_Clear();
  const JsonPtr message(Message("config_definition", RValue_ToJSONObject(&args[0])));
  g_config.definitionText = Stringify(message.get());
  g_config.initialText = Stringify(values.get());
  g_config.values = values.release();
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
  if (!g_config.values) return {};
  const JsonPtr message(Message("config", json_object_get(g_config.values)));
  return Stringify(message.get());
}

void WallpaperConfig_SendAll(WallpaperLink* link) {
  if (!link) return;
  if (!g_config.definitionText.empty()) link->Send(g_config.definitionText);
  SendConfig(link);
}

bool WallpaperConfig_Get(RValue* out) {
  if (!g_config.values) return false;
  RValue_FromJSONObject(out, g_config.values);
  return true;
}

void WallpaperConfig_Clear() {
  json_object_put(g_config.values);
  g_config = ConfigState{};
}

void WallpaperConfig_HandleMessage(WallpaperLink* link, const std::string& text) {
  const JsonPtr message(Json_Parse(text.c_str()));
  if (!message) {
    Error_Report("JSON parse error of packet.");
    return;
  }
  if (json_object_get_type(message.get()) != json_type_object) {
    Error_Report("Unsupported structure of packet.");
    return;
  }
  json_object* type = nullptr;
  json_object* value = nullptr;
  const bool hasValue = json_object_object_get_ex(message.get(), "value", &value);
  if (json_object_object_get_ex(message.get(), "type", &type) && json_object_get_type(type) == json_type_string) {
    const char* kind = json_object_get_string(type);
    if (std::strcmp(kind, "config_update") == 0) {
      ApplyValue(value);
    } else if (std::strcmp(kind, "config_reset") == 0) {
      if (g_config.values) ApplyJson(g_config.initialText);
      SendConfig(link);
    } else if (std::strcmp(kind, "connected") == 0) {
      if (hasValue && value) ApplyValue(value);
      WallpaperConfig_SendAll(link);
    }
  }
}

void WallpaperConfig_RegisterBuiltins() {
  Code_Function_Add("wallpaper_set_config", F_WallpaperSetConfig, 1);
}

void WallpaperConfig_RegisterVariables() {
  Variable_BuiltIn_Register("wallpaper_config", GetWallpaperConfig, nullptr);
}
