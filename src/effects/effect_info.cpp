// Effect descriptions from JSON and the FEDS chunk.
#include "effects/effect_info.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/console.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"
#include "ds/formats/json.h"

namespace {

int32_t KindOf(const char* type) {
  if (std::strcmp(type, "filter") == 0) return kEffectKindFilter;
  if (std::strcmp(type, "effect") == 0) return kEffectKindEffect;
  return kEffectKindNone;
}

int32_t ParamTypeOf(const char* type) {
  static const char* const kNames[] = {"float", "int", "bool", "sampler"};
  for (int32_t i = 0; i < 4; ++i)
    if (std::strcmp(type, kNames[i]) == 0) return i + 1;
  return kEffectParamNone;
}

const char* TextMember(json_object* object, const char* key) {
  json_object* member = nullptr;
  if (!json_object_object_get_ex(object, key, &member) || !member) return nullptr;
  return json_object_get_string(member);
}

int32_t IntMember(json_object* object, const char* key) {
  json_object* member = nullptr;
  if (!json_object_object_get_ex(object, key, &member) || !member) return 0;
  return json_object_get_int(member);
}

// One JSON value as a parameter of that type takes it.
EffectValue ValueOf(json_object* v, int32_t type) {
  EffectValue out;
  switch (type) {
    case kEffectParamFloat: {
      const float f = static_cast<float>(json_object_get_double(v));
      out.number = std::isfinite(f) ? f : 0.0;
      break;
    }
    case kEffectParamInt:
      out.number = json_object_get_int(v);
      break;
    case kEffectParamBool:
      out.number = json_object_get_boolean(v) ? 1 : 0;
      break;
    case kEffectParamSampler: {
      const char* text = json_object_get_string(v);
      out.text = text ? text : "";
      break;
    }
    default:
      break;
  }
  return out;
}

// The values of "key" (an array, or a single value where one value is
// allowed): at most count are taken, the rest stay zero. Empty when the key
// is absent.
std::vector<EffectValue> ValuesOf(json_object* object, const char* key, const EffectParam& p, int32_t count) {
  std::vector<EffectValue> values;
  json_object* member = nullptr;
  if (count <= 0 || !json_object_object_get_ex(object, key, &member) || !member) return values;
  if (json_object_is_type(member, json_type_array)) {
    values.resize(static_cast<size_t>(count));
    const size_t n = std::min(json_object_array_length(member), static_cast<size_t>(count));
    for (size_t i = 0; i < n; ++i) values[i] = ValueOf(json_object_array_get_idx(member, i), p.type);
  } else if (p.elements == 1 && p.arraySize == 0) {
    values.push_back(ValueOf(member, p.type));
  }
  return values;
}

void ParseParam(json_object* object, EffectParam* p) {
  if (const char* text = TextMember(object, "name")) p->name = text;
  if (const char* text = TextMember(object, "displayname")) p->displayName = text;
  if (const char* text = TextMember(object, "type")) p->type = ParamTypeOf(text);
  p->elements = IntMember(object, "elements");
  p->arraySize = IntMember(object, "arraysize");
  const int32_t count = p->ValueCount();
  json_object* unused = nullptr;
  p->defaults = ValuesOf(
      object, json_object_object_get_ex(object, "defaults", &unused) ? "defaults" : "default", *p, count);
  if (p->type == kEffectParamFloat || p->type == kEffectParamInt) {
    p->minValues = ValuesOf(object, "min", *p, count);
    p->maxValues = ValuesOf(object, "max", *p, count);
  } else {
    p->minValues.assign(static_cast<size_t>(count), EffectValue{});
    p->maxValues.assign(static_cast<size_t>(count), EffectValue{});
  }
  if (p->type != kEffectParamSampler) return;
  const char* options = TextMember(object, "options");
  for (const char* word = options; word && *word;) {
    const char* end = std::strchr(word, '|');
    const size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
    if (length == 6 && std::strncmp(word, "repeat", 6) == 0) p->repeat = true;
    if (length == 6 && std::strncmp(word, "filter", 6) == 0) p->filter = true;
    word = end ? end + 1 : nullptr;
  }
}

const char* TextAt(std::span<const uint8_t> image, uint32_t offset) {
  if (offset >= image.size()) return nullptr;
  return std::memchr(image.data() + offset, 0, image.size() - offset)
             ? reinterpret_cast<const char*>(image.data() + offset)
             : nullptr;
}

bool WordAt(std::span<const uint8_t> image, size_t at, uint32_t* out) {
  if (at > image.size() || image.size() - at < 4) return false;
  std::memcpy(out, image.data() + at, 4);
  return true;
}

}  // namespace

int32_t EffectParam::ValueCount() const {
  if (type == kEffectParamNone || elements <= 0 || arraySize < 0) return 0;
  // No uniform holds more than a constant buffer's 4096 four-component
  // registers; a damaged count must not cost each parameter three lists of
  // a million values.
  const int64_t n = int64_t{elements} * std::max(arraySize, 1);
  return n > kEffectMaxValues ? 0 : static_cast<int32_t>(n);
}

const EffectParam* EffectInfo::FindParam(const char* paramName) const {
  if (!paramName) return nullptr;
  for (const EffectParam& p : params)
    if (p.name == paramName) return &p;
  return nullptr;
}

std::string EffectInfo_TargetFor(const std::string& name, int32_t kind) {
  return kind == kEffectKindEffect ? name : name + "_shader";
}

bool EffectInfo_ParseJSON(const char* text, EffectInfo* info) {
  json_object* root = Json_Parse(text ? text : "");
  if (!root) return false;
  if (json_object_is_type(root, json_type_object)) {
    if (const char* s = TextMember(root, "name")) info->name = s;
    if (const char* s = TextMember(root, "displayname")) info->displayName = s;
    if (const char* s = TextMember(root, "type")) info->kind = KindOf(s);
    json_object* params = nullptr;
    if (json_object_object_get_ex(root, "parameters", &params) &&
        json_object_is_type(params, json_type_array)) {
      const size_t n = json_object_array_length(params);
      for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(params, i);
        if (!json_object_is_type(element, json_type_object)) {
          OutputConsole->Output("Malformed parameter in filter/effect %s\n", info->name.c_str());
          continue;
        }
        info->params.emplace_back();
        ParseParam(element, &info->params.back());
      }
    }
    info->target = EffectInfo_TargetFor(info->name, info->kind);
  }
  json_object_put(root);
  return true;
}

void EffectInfo_MakeDefault(const char* name, EffectInfo* info) {
  info->name = info->displayName = name;
  const bool script = std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "_effect_", 8) == 0;
  info->kind = script ? kEffectKindEffect : kEffectKindFilter;
  info->target = EffectInfo_TargetFor(info->name, info->kind);
  info->params.clear();
}

bool FEDS_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  uint32_t count = 0;
  if (size < 8 || offset > image.size() || image.size() - offset < size ||
      !WordAt(image, offset + 4, &count) || count > (size - 8) / 4) {
    *error = "the entry list runs past the chunk";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0, nameAt = 0, textAt = 0;
    WordAt(image, offset + 8 + 4 * size_t{i}, &entry);
    const char* name = nullptr;
    const char* text = nullptr;
    if (WordAt(image, entry, &nameAt) && WordAt(image, size_t{entry} + 4, &textAt)) {
      name = TextAt(image, nameAt);
      text = TextAt(image, textAt);
    }
    if (entry == 0 || !name || !text) {
      *error = "an effect entry lies outside the file";
      return false;
    }
    auto* info = new EffectInfo();
    if (!EffectInfo_ParseJSON(text, info)) {
      delete info;
      *error = "JSON parse error";
      return false;
    }
    EffectStore_Put(name, info);
  }
  return true;
}

namespace {

using InfoMap = RobinHoodMap<const char*, EffectInfo*, TextKeyTraits>;

void EffectInfo_Free(const char* key, EffectInfo** info) {
  String_Free(const_cast<char*>(key));
  delete *info;
  *info = nullptr;
}

InfoMap& Store() {
  static InfoMap* map = [] {
    auto* m = new InfoMap(16);
    m->release = EffectInfo_Free;
    return m;
  }();
  return *map;
}

}  // namespace

void EffectStore_Put(const char* name, EffectInfo* info) {
  Store().Insert(String_Dup(name), info);
}

EffectInfo* EffectStore_Find(const char* name) {
  if (!name) return nullptr;
  EffectInfo** info = Store().FindValue(name);
  return info ? *info : nullptr;
}

int32_t EffectStore_Count() {
  return Store().count;
}

void EffectStore_Clear() {
  InfoMap& map = Store();
  map.ForEach([](InfoMap::Element& e) { EffectInfo_Free(e.key, &e.value); });
  map.Clear();
}
