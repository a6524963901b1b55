#include "gfx/images/engine_images.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/images/font_pages.h"
#include "gfx/images/png_writer.h"

namespace {

constexpr int kShapeSide = 64;

// Alpha (0..1) of particle shape n at (dx, dy), both in -1..1 from the centre.
float ShapeAlpha(int n, float dx, float dy) {
  const float r = std::sqrt(dx * dx + dy * dy);
  const float angle = std::atan2(dy, dx);
  const float inside = r <= 1 ? 1.0f : 0.0f;
  switch (n) {
    case 1:
      return std::fabs(dx) < 0.05f && std::fabs(dy) < 0.05f ? 1.0f : 0.0f;  // a point
    case 2:
      return inside;  // a disk
    case 3:
      return std::fabs(dx) < 0.9f && std::fabs(dy) < 0.9f ? 1.0f : 0.0f;  // a square
    case 4:
      return std::fabs(dy) < 0.08f ? 1.0f - std::fabs(dx) : 0.0f;  // a line
    case 5:
      return r < 0.35f + 0.55f * std::fabs(std::cos(2.5f * angle)) ? 1.0f : 0.0f;  // a star
    case 6:
      return std::fabs(r - 0.85f) < 0.08f ? 1.0f : 0.0f;  // a circle
    case 7:
      return std::fabs(r - 0.6f) < 0.3f ? 1.0f - std::fabs(r - 0.6f) / 0.3f : 0.0f;  // a ring
    case 8:
      return inside * std::sqrt(std::fmax(0.0f, 1 - r * r));  // a sphere
    case 9:
      return inside * (1 - r) * (1 - r);  // a flare
    case 10:
      return inside * std::fmax(0.0f, 1 - 6 * std::fabs(dx * dy)) * (1 - r);  // a spark
    case 11:
      return inside * (0.5f + 0.5f * std::sin(9 * r + 3 * angle)) * (1 - r);  // an explosion
    case 12:
      return inside * (0.6f + 0.4f * std::sin(5 * dx) * std::cos(4 * dy)) * (1 - r);  // a cloud
    case 13:
      return inside * (0.5f + 0.5f * std::cos(7 * r)) * (1 - r);  // smoke
    case 14:
      return std::fabs(dx) < 0.06f || std::fabs(dy) < 0.06f || std::fabs(dx - dy) < 0.08f ||
                     std::fabs(dx + dy) < 0.08f
                 ? inside
                 : 0.0f;  // a snowflake
    default:
      return 0.0f;
  }
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  std::memcpy(out.data() + at, &v, 4);
}

// A "RAW " page of white pixels whose alpha comes from alphaAt(x, y).
template <typename AlphaAt>
std::vector<uint8_t> RawPage(int width, int height, AlphaAt alphaAt) {
  std::vector<uint8_t> page(16 + static_cast<size_t>(width) * height * 4);
  std::memcpy(page.data(), "RAW ", 4);
  PutU32(page, 4, static_cast<uint32_t>(width));
  PutU32(page, 8, static_cast<uint32_t>(height));
  PutU32(page, 12, 0);  // 32 bits per pixel
  uint8_t* p = page.data() + 16;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = p[1] = p[2] = 255;
      p[3] = alphaAt(x, y);
    }
  }
  return page;
}

uint8_t AlphaByte(float a) {
  return static_cast<uint8_t>(std::fmin(1.0f, std::fmax(0.0f, a)) * 255.0f + 0.5f);
}

std::vector<uint8_t> ShapePage(int n) {
  return RawPage(kShapeSide, kShapeSide, [n](int x, int y) {
    const float half = kShapeSide / 2.0f;
    return AlphaByte(ShapeAlpha(n, (x + 0.5f - half) / half, (y + 0.5f - half) / half));
  });
}

// The overlay's page: the legacy font, 16 x 8 cells of 16 x 16 texels.
std::vector<uint8_t> OverlayPage() {
  return RawPage(kLegacyFontWidth, kLegacyFontHeight, [](int x, int y) {
    return kLegacyFontAlpha[static_cast<size_t>(y) * kLegacyFontWidth + x];
  });
}

// A soft disk stored as a PNG.
std::vector<uint8_t> SoftDiskPng() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kShapeSide) * kShapeSide * 4);
  for (int y = 0; y < kShapeSide; ++y) {
    for (int x = 0; x < kShapeSide; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kShapeSide + x) * 4;
      const float half = kShapeSide / 2.0f;
      const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
      p[0] = p[1] = p[2] = 255;
      p[3] = AlphaByte(1 - std::sqrt(dx * dx + dy * dy));
    }
  }
  std::vector<uint8_t> png;
  PNG_EncodeRGBA(pixels.data(), kShapeSide, kShapeSide, &png);
  return png;
}

struct EngineImageTable {
  std::vector<uint8_t> bytes;
  size_t totalSize = 0;
};

EngineImageTable* BuildTable() {
  std::vector<std::vector<uint8_t>> images;
  for (int n = 0; n <= 14; ++n) images.push_back(ShapePage(n));
  images.push_back(OverlayPage());
  images.push_back(SoftDiskPng());
  auto* table = new EngineImageTable;
  size_t at = 4 + 8 * images.size();
  table->bytes.resize(at);
  PutU32(table->bytes, 0, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    PutU32(table->bytes, 4 + 8 * i, static_cast<uint32_t>(images[i].size()));
    PutU32(table->bytes, 8 + 8 * i, static_cast<uint32_t>(at));
    table->bytes.insert(table->bytes.end(), images[i].begin(), images[i].end());
    at += images[i].size();
    table->totalSize += images[i].size();
  }
  return table;
}

const EngineImageTable& Table() {
  static const EngineImageTable* table = BuildTable();  // made once, lives to exit
  return *table;
}

const uint8_t* g_embeddedStart = nullptr;
size_t g_embeddedSize = 0;

}  // namespace

const uint8_t* EngineImageTable_Get(size_t* totalSize) {
  if (totalSize) *totalSize = Table().totalSize;
  return Table().bytes.data();
}

const uint8_t* EngineImage_Data(int n, int* size) {
  const EngineImageTable& t = Table();
  uint32_t count = 0;
  std::memcpy(&count, t.bytes.data(), 4);
  if (n < 0 || static_cast<uint32_t>(n) >= count) return nullptr;
  uint32_t bytes = 0, offset = 0;
  std::memcpy(&bytes, t.bytes.data() + 4 + 8 * n, 4);
  std::memcpy(&offset, t.bytes.data() + 8 + 8 * n, 4);
  if (size) *size = static_cast<int>(bytes);
  return t.bytes.data() + offset;
}

void EmbeddedTextures_Init(const uint8_t* table, size_t totalSize) {
  g_embeddedStart = table;
  // The images follow the table's directory: the extent covers both, so
  // that data at the table's end is never taken for freeable memory.
  uint32_t count = 0;
  if (table != nullptr) std::memcpy(&count, table, 4);
  g_embeddedSize = table != nullptr ? 4 + 8 * size_t{count} + totalSize : 0;
}

bool EmbeddedTextures_Contains(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return g_embeddedStart != nullptr && b >= g_embeddedStart && b < g_embeddedStart + g_embeddedSize;
}
