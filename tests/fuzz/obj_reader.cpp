// Any bytes as OBJ text: the reader must stop cleanly or give whole
// 44-byte vertices, one part per material and at least one part.
#include "game/import/obj_reader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  obj::Model model;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!obj::Read(text, &model)) {
    if (model.error.empty() || !model.parts.empty()) __builtin_trap();
    return 0;
  }
  if (model.parts.empty() || model.parts.size() < model.materials.size()) __builtin_trap();
  for (const auto& part : model.parts)
    if (part.size() % 44 != 0) __builtin_trap();
  return 0;
}
