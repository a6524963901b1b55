// The PATH chunk: count, count entry offsets (0 for an empty slot), and
// entries {name offset, kind, closed, precision, point count n, n points of
// x, y, speed}. Offsets are from the start of the game data image.
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "io/buffers/image_reader.h"
#include "world/motion/path_table.h"

namespace {

std::unique_ptr<CPath> ReadEntry(ImageReader& r, size_t at) {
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
  auto path = std::make_unique<CPath>();
  path->LoadFromChunk(kind, closed, precision, points.data(), n);
  return path;
}

}  // namespace

bool Path_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize) {
  Path_FreeAll();
  ImageReader r{image};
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
    const char* text = r.Text(r.U32(at));
    std::string name = text ? text : "";
    if (r.failed) {
      DebugConsole->Output("PATH: path %d runs past the end of the game data\n", static_cast<int>(i));
      Path_Set(static_cast<int>(i), std::string(), nullptr);
      continue;
    }
    Path_Set(static_cast<int>(i), std::move(name), std::move(path));
  }
  return !r.failed;
}
