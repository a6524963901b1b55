// The text form of a struct: "{ name : value, ... }".
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/code/variable_names.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/js_conversions.h"

namespace {

// Structs whose text is being built, outermost first: one found again down
// its own members is written as the recursion warning instead.
std::vector<KKObjectBase*>& InProgress() {
  static std::vector<KKObjectBase*> set;
  return set;
}

struct TextBuffer {
  char* base;
  char* cursor;
  int capacity;

  TextBuffer() : capacity(64) {
    base = static_cast<char*>(Runtime_Alloc(static_cast<size_t>(capacity)));
    base[0] = '\0';
    cursor = base;
  }
  ~TextBuffer() { Runtime_Free(base); }
  // Plain text, never quoted (the value printer quotes strings inside
  // containers); grows as the value printer grows the same buffer.
  void Append(const char* text) {
    size_t n = std::strlen(text);
    size_t used = static_cast<size_t>(cursor - base);
    if (used + n + 1 > static_cast<size_t>(capacity)) {
      size_t wanted = std::max(static_cast<size_t>(capacity) * 2, used + n + 1);
      base = static_cast<char*>(Runtime_Realloc(base, wanted));
      capacity = static_cast<int>(wanted);
      cursor = base + used;
    }
    std::memcpy(cursor, text, n + 1);
    cursor += n;
  }
  void AppendValue(const RValue* v) {
    KKObjectBase* object = RValue_GetObject(v);
    const std::vector<KKObjectBase*>& set = InProgress();
    if ((v->kind & RVALUE_KIND_MASK) == VALUE_UNDEFINED) {
      Append("undefined");
    } else if (object && std::find(set.begin(), set.end(), object) != set.end()) {
      Append("\"Warning: recursive struct found\"");
    } else {
      RValue_AppendText(&cursor, &base, &capacity, v);
    }
  }
};

// Keeps the in-progress set right when a member's text raises an error.
struct InProgressScope {
  explicit InProgressScope(KKObjectBase* object) { InProgress().push_back(object); }
  ~InProgressScope() { InProgress().pop_back(); }
};

void AppendMember(TextBuffer& text, bool* first, int32_t id, const RValue* value) {
  if (!*first) text.Append(", ");
  *first = false;
  const char* name = Code_Variable_GetName(id);
  text.Append(name ? name : "");
  text.Append(" : ");
  text.AppendValue(value);
}

}  // namespace

void Struct_ToString(RValue* result, KKObjectBase* object) {
  TextBuffer text;
  text.Append("{ ");
  {
    InProgressScope scope(object);
    // Members are read first: a member's toString may run script code that
    // changes the map while the text is built.
    std::vector<std::pair<int32_t, RValue>> members;
    if (object->variables) {
      MemberMap_ForEach(object->variables, [&](int32_t id, RValue* value) {
        if ((value->kind & RVALUE_KIND_MASK) != VALUE_UNSET) members.emplace_back(id, *value);
      });
    }
    for (KKObjectBase* proto = object->prototype; proto; proto = proto->prototype) {
      if (!proto->variables) continue;
      MemberMap_ForEach(proto->variables, [&](int32_t id, RValue* slot) {
        if (RValue_IsObjectOfKind(slot, OBJECT_KIND_PROPERTY)) members.emplace_back(id, *slot);
      });
    }
    bool first = true;
    for (auto& [id, value] : members) {
      if (RValue_IsObjectOfKind(&value, OBJECT_KIND_PROPERTY) && value.kind == VALUE_OBJECT) {
        RValue read;
        Array_Access(&read, &value, object, kNoArrayIndex, false, false);
        AppendMember(text, &first, id, &read);
      } else {
        AppendMember(text, &first, id, &value);
      }
    }
  }
  text.Append(" }");
  RValue_SetString(result, text.base);
}

void Struct_ToStringBuiltin(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  KKObjectBase* object = AsObject(self);
  if (!object) {
    RValue_SetString(&result, "{  }");
    return;
  }
  Struct_ToString(&result, object);
}
