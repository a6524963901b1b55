// The TMLN chunk reader. Everything is checked before anything is kept:
// the chunk builds tables of its own, which replace the current ones only
// once the whole chunk has read cleanly.
#include <string>

#include "core/code/code.h"
#include "io/buffers/image_reader.h"
#include "world/timelines/timeline.h"

namespace {

struct TimelineReader {
  ImageReader r;
  std::string* error;

  bool Fail(const std::string& why) {
    *error = why;
    return false;
  }

  // Whether n entries of entryBytes each fit in the image from `at`.
  bool Table(size_t at, int32_t n, size_t entryBytes) {
    if (n < 0) return false;
    return r.image.size() >= at && (r.image.size() - at) / entryBytes >= static_cast<size_t>(n);
  }

  bool CodeIndex(int32_t index) {
    const int32_t plain = static_cast<int32_t>(static_cast<uint32_t>(index) & 0x7FFFFFFFu);
    return plain < Code_EntryCount();
  }

  // The moment's event: null for one without actions.
  bool Event(size_t at, const std::string& where, std::unique_ptr<CEvent>* out) {
    if (at == 0 || !r.Has(at, 8)) return Fail(where + " has its event record outside the file");
    const bool hasCode = r.I32(at + 4) > 0;
    const int32_t codeIndex = ImageReader_EventCodeIndex(r, at);
    if (r.failed) return Fail(where + " has its action record outside the file");
    *out = std::make_unique<CEvent>();
    if (!hasCode) return true;
    if (!CodeIndex(codeIndex))
      return Fail(where + " names code " + std::to_string(codeIndex) + ", outside the code table");
    (*out)->Load(codeIndex);
    return true;
  }

  bool Timeline(size_t at, int32_t index, CTimeLine* timeline, const char** name) {
    const std::string where = "timeline " + std::to_string(index);
    if (!r.Has(at, 8)) return Fail(where + " lies outside the file");
    const size_t nameAt = r.Offset(at);
    *name = r.Text(nameAt);
    if (r.failed) return Fail(where + " has its name outside the file or without an end");
    const int32_t count = r.I32(at + 4);
    if (!Table(at + 8, count, 8)) return Fail(where + " has a moment count that runs past the file");
    for (int32_t m = 0; m < count; ++m) {
      const size_t entry = at + 8 + 8 * static_cast<size_t>(m);
      const int32_t time = r.I32(entry);
      const std::string moment = where + " moment " + std::to_string(m);
      if (m > 0 && time <= timeline->GetMomentTime(m - 1))
        return Fail(moment + " (time " + std::to_string(time) + ") is not after the one before it");
      std::unique_ptr<CEvent> event;
      if (!Event(r.Offset(entry + 4), moment, &event)) return false;
      timeline->AppendMoment(time, std::move(event));
    }
    return true;
  }
};

}  // namespace

bool TimeLine_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  TimelineReader reader{ImageReader{image}, error};
  ImageReader& r = reader.r;
  if (offset > image.size() || size > image.size() - offset || size < 4)
    return reader.Fail("the chunk is too short for its count");
  const int32_t count = r.I32(offset);
  if (count < 0 || static_cast<size_t>(count) > (size - 4) / 4)
    return reader.Fail("the timeline count " + std::to_string(count) + " runs past the chunk");
  std::vector<std::unique_ptr<CTimeLine>> timelines(static_cast<size_t>(count));
  std::vector<const char*> names(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = r.Offset(offset + 4 + 4 * static_cast<size_t>(i));
    if (at == 0) continue;
    auto timeline = std::make_unique<CTimeLine>();
    if (!reader.Timeline(at, i, timeline.get(), &names[static_cast<size_t>(i)])) return false;
    timelines[static_cast<size_t>(i)] = std::move(timeline);
  }
  TimeLine_Replace(std::move(timelines), std::move(names));
  return true;
}
