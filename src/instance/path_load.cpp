// The PATH chunk: count, count entry offsets (0 for an empty slot), and
// entries {name offset, kind, closed, precision, point count n, n points of
// x, y, speed}. Offsets are from the start of the game data image.
#include <cstring>
#include <vector>

#include "core/console.h"
#include "instance/path_table.h"

namespace {

// Every read is checked against the image; a read outside it marks the
// load failed and gives 0.
struct PathReader {
  std::span<const uint8_t> image;
  bool failed = false;

  bool Has(size_t at, size_t bytes) {
    if (at <= image.size() && bytes <= image.size() - at) return true;
    failed = true;
    return false;
  }
  uint32_t U32(size_t at) {
    uint32_t v = 0;
    if (Has(at, 4)) std::memcpy(&v, image.data() + at, 4);
    return v;
  }
  int32_t I32(size_t at) { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) {
    float v = 0;
    if (Has(at, 4)) std::memcpy(&v, image.data() + at, 4);
    return v;
  }
  std::string Text(size_t offset) {
    if (offset == 0 || !Has(offset, 1)) return std::string();
    const void* end = std::memchr(image.data() + offset, 0, image.size() - offset);
    if (!end) {
      failed = true;
      return std::string();
    }
    return std::string(reinterpret_cast<const char*>(image.data() + offset));
  }
};

std::unique_ptr<CPath> ReadEntry(PathReader& r, size_t at) {
  int32_t kind = r.I32(at + 4);
  bool closed = r.I32(at + 8) != 0;
  int32_t precision = r.I32(at + 12);
  int32_t n = r.I32(at + 16);
  if (n < 0 || !r.Has(at + 20, static_cast<size_t>(n) * 12)) n = 0;
  std::vector<CPathPoint> points(static_cast<size_t>(n));
  for (size_t k = 0; k < points.size(); ++k) {
    size_t p = at + 20 + 12 * k;
    points[k] = {r.F32(p), r.F32(p + 4), r.F32(p + 8)};
  }
  return std::make_unique<CPath>(kind, closed, precision, points.data(), n);
}

}  // namespace

bool Path_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize) {
  Path_FreeAll();
  PathReader r{image};
  int64_t count = chunkSize >= 4 ? r.U32(chunkOffset) : 0;
  if (count < 0 || !r.Has(chunkOffset + 4, static_cast<size_t>(count) * 4) ||
      static_cast<uint64_t>(count) * 4 > chunkSize - 4) {
    count = 0;
  }
  for (int64_t i = 0; i < count; ++i) {
    size_t at = r.U32(chunkOffset + 4 + 4 * static_cast<size_t>(i));
    if (at == 0 || r.failed) {
      Path_Set(static_cast<int>(i), std::string(), nullptr);
      continue;
    }
    std::unique_ptr<CPath> path = ReadEntry(r, at);
    std::string name = r.Text(r.U32(at));
    if (r.failed) {
      DebugConsole->Output("PATH: path %d runs past the end of the game data\n", static_cast<int>(i));
      Path_Set(static_cast<int>(i), std::string(), nullptr);
      continue;
    }
    Path_Set(static_cast<int>(i), std::move(name), std::move(path));
  }
  return !r.failed;
}
