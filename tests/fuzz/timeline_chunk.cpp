// Any bytes read as a data file's TMLN chunk (the first in a "FORM"
// container), or else as a TMLN chunk spanning the whole input, against a
// code table of four entries. Whatever loads must hold moments in strictly
// ascending time order whose code names an entry of that table, and every
// search must answer inside the moments.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/code/code.h"
#include "form_chunk.h"
#include "world/timelines/timeline.h"

namespace {

const CodeEntryInfo kEntries[4] = {{"c0"}, {"c1"}, {"c2"}, {"c3"}};

void Check(const CTimeLine& t) {
  const int32_t n = t.GetMomentCount();
  for (int32_t m = 0; m < n; ++m) {
    if (m > 0 && t.GetMomentTime(m) <= t.GetMomentTime(m - 1)) std::abort();
    const CEvent* e = t.GetMomentEvent(m);
    if (e && e->code && (e->code->index < 0 || e->code->index >= 4)) std::abort();
    const int32_t after = t.FirstMomentAtOrAfter(t.GetMomentTime(m));
    const int32_t before = t.LastMomentAtOrBefore(t.GetMomentTime(m));
    if (after != m || before != m) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Code_SetCodeEntries(kEntries);
  const std::span<const uint8_t> image(data, size);
  std::string error;
  size_t offset = 0, length = size;
  if (!FuzzFindChunk(data, size, "TMLN", &offset, &length)) offset = 0, length = size;
  if (TimeLine_Load(image, offset, length, &error)) {
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
      if (const CTimeLine* t = TimeLine_Find(i)) Check(*t);
      const char* name = TimeLine_GetName(i);
      if (name && TimeLine_Exists(i) && TimeLine_FindByName(name) > i) std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  TimeLine_Free();
  return 0;
}
