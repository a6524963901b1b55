#pragma once
// What the data-structure fuzz targets share: the object model and the
// collector as a running game has them, and the clean-up after each input
// (every structure destroyed, every collected object swept) so that the
// fuzzer's leak check stays quiet and quick.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "ds/collections/ds_registry.h"

inline void DsFuzz_Init() {
  static const bool installed = (GC_Init(), ObjectContainer_Create(), true);
  (void)installed;
}

// The input as a C text (cut at its first NUL).
inline std::string DsFuzz_Text(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  return text;
}

inline void DsFuzz_CleanUp() {
  DS_FreeAll();
  GC_CollectAll();
}
