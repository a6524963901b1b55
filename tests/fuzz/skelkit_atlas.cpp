// Atlas text from any bytes: read with page hooks that count, and every
// region made into a region attachment. The sanitizers watch the line
// splitter and number reader over raw bytes (NULs, unclosed quotes, huge
// numbers); a failed read must run no hook, a good one must dispose every
// page it created.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skelkit/atlas.h"
#include "skelkit/attachments.h"

namespace {
int gLivePages = 0;
void Create(skelkit::AtlasPage* page, const char*) {
  ++gLivePages;
  page->width = 7;  // as a decoded image of another size would
}
void Dispose(skelkit::AtlasPage*) { --gLivePages; }
const skelkit::AtlasHooks kHooks{Create, Dispose};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string error;
  {
    auto atlas = skelkit::ReadAtlas(reinterpret_cast<const char*>(data), size, "dir/", nullptr, &kHooks, &error);
    if (!atlas) {
      if (gLivePages != 0 || error.empty()) std::abort();
      return 0;
    }
    for (const auto& region : atlas->Regions()) {
      auto attachment = skelkit::NewRegionAttachment(*atlas, "piece", region->name);
      if (!attachment) std::abort();
    }
  }
  if (gLivePages != 0) std::abort();
  return 0;
}
