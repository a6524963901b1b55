// The ACRV chunk reader. The whole chunk is read and checked into plain
// records first; the curve objects are made only from a chunk that read
// cleanly, so damage leaves the table as it was.
#include <cstring>

#include "io/buffers/image_reader.h"
#include "sequence/anim_curve.h"

namespace {

constexpr size_t kPointBytes = 24;

struct CurveRecord {
  const char* name = nullptr;
  std::vector<ChannelRecord> channels;
};

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// Whether n entries of `bytes` each fit in the image from `at`.
bool Fits(const ImageReader& r, size_t at, int32_t n, size_t bytes) {
  return n >= 0 && at <= r.image.size() && (r.image.size() - at) / bytes >= static_cast<size_t>(n);
}

bool ReadCurve(ImageReader& r, size_t at, CurveRecord* out, std::string* error) {
  if (!r.Has(at, 12)) return Fail(error, "lies outside the file");
  out->name = r.Text(r.Offset(at));
  if (r.failed) return Fail(error, "has its name outside the file or without an end");
  const int32_t channels = r.I32(at + 8);
  // Each channel record takes at least its 16-byte head.
  if (!Fits(r, at + 12, channels, 16)) return Fail(error, "has a channel count that runs past the file");
  size_t next = at + 12;
  for (int32_t c = 0; c < channels; ++c) {
    ChannelRecord channel;
    if (!AnimCurve_ReadChannelRecord(r.image, next, &channel, &next, error)) {
      *error = "channel " + std::to_string(c) + " " + *error;
      return false;
    }
    out->channels.push_back(std::move(channel));
  }
  return true;
}

CAnimCurve* MakeCurve(const CurveRecord& record, int32_t slot) {
  auto* curve = new CAnimCurve();
  if (record.name) curve->name = record.name;
  curve->MarkDirty();
  std::vector<CAnimCurveChannel*> channels;
  for (const ChannelRecord& c : record.channels) channels.push_back(AnimCurveChannel_Make(c));
  curve->SetChannels(std::move(channels));
  curve->fromDataFile = true;
  CAnimCurveManager::Get().PlaceAt(curve, slot);
  return curve;
}

}  // namespace

bool AnimCurve_ReadChannelRecord(std::span<const uint8_t> image, size_t at, ChannelRecord* out, size_t* end,
                                 std::string* error) {
  ImageReader r{image};
  if (!r.Has(at, 16)) return Fail(error, "lies outside the file");
  out->name = r.Text(r.Offset(at));
  if (r.failed) return Fail(error, "has its name outside the file or without an end");
  out->type = r.I32(at + 4);
  out->iterations = r.I32(at + 8);
  if (out->iterations > kAnimCurveMaxIterations)
    return Fail(error, "asks for " + std::to_string(out->iterations) + " iterations, more than " +
                           std::to_string(kAnimCurveMaxIterations));
  const int32_t points = r.I32(at + 12);
  if (!Fits(r, at + 16, points, kPointBytes)) return Fail(error, "has a point count that runs past the file");
  out->points.resize(static_cast<size_t>(points) * 6);
  if (points > 0)
    std::memcpy(out->points.data(), image.data() + at + 16, static_cast<size_t>(points) * kPointBytes);
  *end = at + 16 + static_cast<size_t>(points) * kPointBytes;
  return true;
}

CAnimCurveChannel* AnimCurveChannel_Make(const ChannelRecord& record) {
  auto* channel = new CAnimCurveChannel();
  if (record.name) channel->name = record.name;
  channel->type = record.type;
  channel->iterations = record.iterations;
  channel->MarkDirty();
  std::vector<CCurvePoint*> points;
  for (size_t k = 0; k + 6 <= record.points.size(); k += 6) {
    auto* p = new CCurvePoint();
    const float* f = &record.points[k];
    p->posx = f[0], p->value = f[1];
    p->inHandleX = f[2], p->inHandleY = f[3], p->outHandleX = f[4], p->outHandleY = f[5];
    p->MarkDirty();
    points.push_back(p);
  }
  channel->SetPoints(std::move(points));
  return channel;
}

bool AnimCurve_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  ImageReader r{image};
  if (offset > image.size() || size > image.size() - offset || size < 8)
    return Fail(error, "the chunk is too short for its head");
  const int32_t count = r.I32(offset + 4);
  if (count < 0 || static_cast<size_t>(count) > (size - 8) / 4)
    return Fail(error, "the curve count " + std::to_string(count) + " runs past the chunk");
  std::vector<CurveRecord> curves(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = r.Offset(offset + 8 + 4 * static_cast<size_t>(i));
    if (at == 0 || !ReadCurve(r, at, &curves[static_cast<size_t>(i)], error)) {
      if (at == 0) *error = "has no record";
      *error = "curve " + std::to_string(i) + " " + *error;
      return false;
    }
  }
  // Curve i takes slot and id i: a curve already there (made by earlier
  // data) moves past the chunk's slots.
  CAnimCurveManager& m = CAnimCurveManager::Get();
  for (int32_t i = 0; i < count; ++i) {
    if (CAnimCurve* there = m.GetCurveFromID(i)) m.MoveTo(there, m.FreeSlotFrom(count));
    MakeCurve(curves[static_cast<size_t>(i)], i);
  }
  return true;
}
