// Atlas text from any bytes: every page of a good read gets its path, and
// every region is made into a region attachment. The sanitizers watch the
// line splitter and number reader over raw bytes (NULs, unclosed quotes,
// huge numbers); a failed read must say why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skelkit/atlas.h"
#include "skelkit/attachments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string error;
  auto atlas = skelkit::ReadAtlas(reinterpret_cast<const char*>(data), size, "dir/", nullptr, &error);
  if (!atlas) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& page : atlas->Pages()) {
    if (page->path != "dir/" + page->name) std::abort();
    page->width = 7;  // as a decoded image of another size would
  }
  for (const auto& region : atlas->Regions()) {
    auto attachment = skelkit::NewRegionAttachment(*atlas, "piece", region->name);
    if (!attachment) std::abort();
  }
  return 0;
}
