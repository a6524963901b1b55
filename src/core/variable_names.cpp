#include "core/variable_names.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Names live for the run: ids and the name pointers handed out stay valid.
struct NameTable {
  std::unordered_map<std::string, int32_t> ids;
  std::vector<const std::string*> names;
};

NameTable& Names() {
  static NameTable table;
  return table;
}

}  // namespace

int32_t Code_Variable_FindAllocSlot(const char* name) {
  NameTable& t = Names();
  auto [it, inserted] = t.ids.try_emplace(name, kUserVariableBase + static_cast<int32_t>(t.names.size()));
  if (inserted) t.names.push_back(&it->first);
  return it->second;
}

int32_t Code_Variable_FindSlot(const char* name) {
  auto it = Names().ids.find(name);
  return it == Names().ids.end() ? -1 : it->second;
}

const char* Code_Variable_GetName(int32_t id) {
  NameTable& t = Names();
  int32_t i = id - kUserVariableBase;
  if (i < 0 || i >= static_cast<int32_t>(t.names.size())) return nullptr;
  return t.names[i]->c_str();
}
