// Names of value kinds and ref types, and the text form of a value.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors/error.h"
#include "core/gc/visit_set.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/array.h"
#include "core/objects/object_protocol.h"
#include "core/values/value.h"

namespace {

const char* const kKindNames[16] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                    "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                    "null",   "bool",   "iterator", "ref"};

struct RefTypeName {
  uint32_t type;
  const char* name;
};
const RefTypeName kRefTypeNames[] = {
    {REF_OBJECT, "object"},
    {REF_SPRITE, "sprite"},
    {REF_SOUND, "sound"},
    {REF_ROOM, "room"},
    {REF_BACKGROUND, "background"},
    {REF_PATH, "path"},
    {REF_SCRIPT, "script"},
    {REF_FONT, "font"},
    {REF_TIMELINE, "timeline"},
    {REF_TILES, "tiles"},
    {REF_SHADER, "shader"},
    {REF_SEQUENCE, "sequence"},
    {REF_ANIMCURVE, "animcurve"},
    {REF_PARTICLE_SYSTEM_RESOURCE, "particle system resource"},
    {REF_DS_LIST, "ds_list"},
    {REF_DS_MAP, "ds_map"},
    {REF_DS_GRID, "ds_grid"},
    {REF_DS_QUEUE, "ds_queue"},
    {REF_DS_STACK, "ds_stack"},
    {REF_DS_PRIORITY, "ds_priority"},
    {REF_INSTANCE, "instance"},
    {REF_DBGREF, "dbgref"},
    {REF_PARTICLE_SYSTEM_INSTANCE, "particle system instance"},
    {REF_PARTICLE_EMITTER, "particle emitter"},
    {REF_PARTICLE_TYPE, "particle type"},
};

// Process-wide state of the text form (main thread only): how deep the
// current conversion is, how deep inside containers (strings there are
// quoted), and the containers whose printing is under way. A container met
// again while it is in the set prints a warning instead of recursing.
struct TextFormState {
  int callDepth = 0;
  int quoteDepth = 0;
  std::vector<const void*> printing;

  bool IsPrinting(const void* p) const {
    for (const void* q : printing)
      if (q == p) return true;
    return false;
  }
  void Leave(const void* p) {
    for (size_t i = printing.size(); i-- > 0;) {
      if (printing[i] == p) {
        printing.erase(printing.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
};
TextFormState& State() {
  static TextFormState state;
  return state;
}

// Restores a depth counter on every exit, an error thrown half-way included,
// so that a broken-off conversion cannot leave later texts quoted.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// The growable output of one conversion.
struct TextOut {
  char** cursor;
  char** base;
  int* capacity;

  void Append(const char* text, size_t n) {
    size_t used = static_cast<size_t>(*cursor - *base);
    size_t need = used + n + 1;
    if (!*base || need > static_cast<size_t>(*capacity)) {
      size_t grown = std::max(static_cast<size_t>(*capacity) * 2, need + 1);
      *base = static_cast<char*>(Runtime_Realloc(*base, grown));
      *capacity = static_cast<int>(grown);
      *cursor = *base + used;
    }
    std::memcpy(*cursor, text, n);
    *cursor += n;
    **cursor = '\0';
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  void Quoted(const char* text) {
    Append("\"", 1);
    Append(text);
    Append("\"", 1);
  }
};

void AppendValue(TextOut& out, const RValue* v);

void AppendReal(TextOut& out, double d) {
  char buf[512];
  out.Append(buf, RValue_RealText(d, buf, sizeof buf));
}

void AppendString(TextOut& out, const RValue* v) {
  if (!v->str || !v->str->text) return;
  if (State().quoteDepth > 0) {
    out.Quoted(v->str->text);
  } else {
    out.Append(v->str->text);
  }
}

void AppendArray(TextOut& out, const RValue* v) {
  TextFormState& st = State();
  DepthGuard quote(st.quoteDepth);
  RValueArray* array = v->array;
  if (!array || st.IsPrinting(array)) {
    out.Quoted("Warning: recursive array found");
    return;
  }
  const int32_t length = array->length;
  st.printing.push_back(array);
  out.Append("[ ");
  for (int32_t i = 0; i < length; ++i) {
    if (i > 0) out.Append(",");
    RValue element;
    Array_ReadElement(array, i, &element);
    AppendValue(out, &element);
  }
  out.Append(" ]");
  st.Leave(array);
}

void AppendObject(TextOut& out, const RValue* v) {
  KKObjectBase* object = v->obj;
  if (!object) {
    out.Append("null");
    return;
  }
  TextFormState& st = State();
  DepthGuard quote(st.quoteDepth);
  if (st.IsPrinting(object)) {
    out.Quoted("Warning: recursive struct found");
    return;
  }
  st.printing.push_back(object);
  RValue result;
  Object_CallToString(object, &result);
  if (result.Kind() == VALUE_STRING && result.str && result.str->text) out.Append(result.str->text);
  st.Leave(object);
}

void AppendValue(TextOut& out, const RValue* v) {
  char buf[64];
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
      AppendReal(out, v->real);
      break;
    case VALUE_STRING:
      AppendString(out, v);
      break;
    case VALUE_ARRAY:
      AppendArray(out, v);
      break;
    case VALUE_PTR:
      if (v->ptr) {
        std::snprintf(buf, sizeof buf, "%p", v->ptr);
        out.Append(buf);
      } else {
        out.Append("null");
      }
      break;
    case VALUE_UNDEFINED:
      out.Append("undefined");
      break;
    case VALUE_OBJECT:
      AppendObject(out, v);
      break;
    case VALUE_INT32:
      std::snprintf(buf, sizeof buf, "%d", v->i32);
      out.Append(buf);
      break;
    case VALUE_INT64:
      std::snprintf(buf, sizeof buf, "%" PRId64, v->i64);
      out.Append(buf);
      break;
    case VALUE_BOOL:
      out.Append(v->real != 0.0 ? "1" : "0");
      break;
    case VALUE_REF:
      std::snprintf(buf, sizeof buf, "ref %s %d", RefType_Name(static_cast<uint32_t>(v->i64 >> 32)),
                    static_cast<int32_t>(v->i64 & 0xFFFFFFFF));
      out.Append(buf);
      break;
    case VALUE_UNSET:
      Error_Report("STRING argument is unset");
      break;
    default:
      break;  // vec3, vec4, vec44, accessor, null, iterator: nothing
  }
}

}  // namespace

const char* RValue_KindName(const RValue* v) {
  uint32_t kind = v->kind & RVALUE_KIND_MASK;
  if (kind > VALUE_REF) return "unknown";
  if (kind == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_METHOD) {
    return "method";
  }
  return kKindNames[kind];
}

const char* RefType_Name(uint32_t refType) {
  for (const RefTypeName& entry : kRefTypeNames)
    if (entry.type == refType) return entry.name;
  return "unknown";
}

void RValue_AppendText(char** cursor, char** base, int* capacity, const RValue* v) {
  TextFormState& st = State();
  if (st.callDepth == 0) st.printing.clear();
  DepthGuard call(st.callDepth);
  TextOut out{cursor, base, capacity};
  AppendValue(out, v);
}

char* RValue_ToText(const RValue* v) {
  int capacity = 64;
  char* base = static_cast<char*>(Runtime_Alloc(static_cast<size_t>(capacity)));
  base[0] = '\0';
  char* cursor = base;
  try {
    RValue_AppendText(&cursor, &base, &capacity, v);
  } catch (...) {
    Runtime_Free(base);
    throw;
  }
  return base;
}

bool VisitSet_Contains(const void* container) {
  return State().IsPrinting(container);
}

void VisitSet_Enter(const void* container) {
  State().printing.push_back(container);
}

void VisitSet_Leave(const void* container) {
  State().Leave(container);
}

VisitScope::VisitScope() {
  TextFormState& st = State();
  if (st.callDepth == 0) st.printing.clear();
  ++st.callDepth;
}

VisitScope::~VisitScope() {
  --State().callDepth;
}

size_t RValue_RealText(double d, char* out, size_t size) {
  if (size == 0) return 0;
  // std::to_chars writes what printf's "%lld" and "%.2f" write, without
  // printf's cost (model tools turn hundreds of thousands of positions into
  // texts); a text longer than the room falls back to the cut printf form.
  std::to_chars_result r{out, std::errc::value_too_large};
  if (std::isnan(d) || std::isinf(d)) {
    const char* name = std::isnan(d) ? "NaN" : d < 0 ? "-inf" : "inf";
    const size_t n = std::min(std::strlen(name), size - 1);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return n;
  }
  const bool whole = d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
                     d == static_cast<double>(static_cast<int64_t>(d));
  if (whole) {
    r = std::to_chars(out, out + size - 1, static_cast<int64_t>(d));
  } else {
    r = std::to_chars(out, out + size - 1, d, std::chars_format::fixed, 2);
  }
  if (r.ec == std::errc()) {
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - out);
  }
  const int n = whole ? std::snprintf(out, size, "%" PRId64, static_cast<int64_t>(d))
                      : std::snprintf(out, size, "%.2f", d);
  return std::min(static_cast<size_t>(std::max(n, 0)), size - 1);
}
