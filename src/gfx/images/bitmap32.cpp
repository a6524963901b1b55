#include "gfx/images/bitmap32.h"

#include <algorithm>
#include <cstring>

#include "core/memory/memory_manager.h"
#include "gfx/images/bitmap.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

bool Transparent(uint32_t word) {
  return word <= 0xFFFFFFu;
}

}  // namespace

CBitmap32::~CBitmap32() {
  KK_FREE(pixels_);
}

void CBitmap32::Clear() {
  KK_FREE(pixels_);
  pixels_ = nullptr;
  valid_ = false;
  width_ = height_ = byteSize_ = 0;
}

void CBitmap32::Allocate(int width, int height) {
  Clear();
  width_ = width;
  height_ = height;
  byteSize_ = width * height * 4;
  pixels_ = static_cast<uint32_t*>(KK_CALLOC(static_cast<size_t>(byteSize_)));
  valid_ = true;
}

void CBitmap32::InitFilled(int width, int height, uint32_t colour) {
  Allocate(std::max(width, 1), std::max(height, 1));
  const uint32_t word = kOpaque | (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
  std::fill(pixels_, pixels_ + width_ * height_, word);
}

void CBitmap32::InitFromDIB(TBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  Clear();
  const int format = bitmap != nullptr ? bitmap->GetFormat() : 0;
  if ((format != 6 && format != 7) || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return;
  Allocate(bitmap->GetWidth(), bitmap->GetHeight());
  const int bytesPerPixel = format == 6 ? 3 : 4;
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = nullptr;
    bitmap->GetScanline(y, &row, nullptr);
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = row + x * bytesPerPixel;
      pixels_[y * width_ + x] = kOpaque | p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  if (removeBackground) RemoveBackground(smoothEdges);
}

void CBitmap32::InitFromBitmap32(TBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  Clear();
  if (bitmap == nullptr || bitmap->GetFormat() != 7 || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
    return;
  Allocate(bitmap->GetWidth(), bitmap->GetHeight());
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = nullptr;
    bitmap->GetScanline(y, &row, nullptr);
    std::memcpy(pixels_ + y * width_, row, static_cast<size_t>(width_) * 4);
  }
  if (removeBackground) RemoveBackground(smoothEdges);
}

void CBitmap32::InitFromBitmap(TBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  if (bitmap == nullptr || bitmap->GetFormat() == 6 || bitmap->GetFormat() == 7) {
    InitFromDIB(bitmap, removeBackground, smoothEdges);
    return;
  }
  TBitmap copy;
  copy.Assign(*bitmap);
  InitFromDIB(&copy, removeBackground, smoothEdges);
}

void CBitmap32::InitFromBitmapEx(TBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha) {
  if (keepAlpha) {
    InitFromBitmap32(bitmap, removeBackground, smoothEdges);
  } else {
    InitFromBitmap(bitmap, removeBackground, smoothEdges);
  }
}

void CBitmap32::InitCopy(const CBitmap32& other) {
  Assign(other);
}

void CBitmap32::Assign(const CBitmap32& other) {
  if (&other == this) return;
  Clear();
  if (!other.valid_) return;
  Allocate(other.width_, other.height_);
  if (byteSize_ > 0) std::memcpy(pixels_, other.pixels_, static_cast<size_t>(byteSize_));
}

void CBitmap32::InitSubRect(const CBitmap32& other, int x, int y, int width, int height) {
  Clear();
  if (!other.valid_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > other.width_ ||
      y + height > other.height_) {
    return;
  }
  Allocate(width, height);
  for (int row = 0; row < height; ++row) {
    std::memcpy(pixels_ + row * width, other.pixels_ + (y + row) * other.width_ + x,
                static_cast<size_t>(width) * 4);
  }
}

void CBitmap32::InitFromPixels(const uint8_t* pixels, int width, int height) {
  Clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  Allocate(width, height);
  std::memcpy(pixels_, pixels, static_cast<size_t>(byteSize_));
}

OpaqueBounds CBitmap32::GetOpaqueBounds() const {
  OpaqueBounds b{0, 0, 0, 0};
  if (!valid_ || width_ <= 0 || height_ <= 0) return b;
  int left = width_ - 1, top = height_ - 1, right = 0, bottom = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (Transparent(pixels_[y * width_ + x])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
          static_cast<float>(bottom)};
}

TBitmap* CBitmap32::ToTBitmap() const {
  if (!valid_) return nullptr;
  auto* bitmap = new TBitmap;
  bitmap->SetWidth(width_);
  bitmap->SetHeight(height_);
  bitmap->SetFormat(7);
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = nullptr;
    bitmap->GetScanline(y, &row, nullptr);
    std::memcpy(row, pixels_ + y * width_, static_cast<size_t>(width_) * 4);
  }
  return bitmap;
}

void CBitmap32::AlphaFromLuminance(const CBitmap32& other) {
  if (!valid_ || !other.valid_) return;
  const int w = std::min(width_, other.width_), h = std::min(height_, other.height_);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t source = other.pixels_[y * other.width_ + x];
      const uint32_t luminance = ((source & 0xFF) + (source >> 8 & 0xFF) + (source >> 16 & 0xFF)) / 3;
      uint32_t& word = pixels_[y * width_ + x];
      const uint32_t alpha = std::min(word >> 24, luminance);
      word = (word & 0xFFFFFF) | alpha << 24;
    }
  }
}

void CBitmap32::RemoveBackground(bool smoothEdges) {
  if (!valid_ || width_ <= 0 || height_ <= 0) return;
  const uint32_t key = pixels_[width_ * (height_ - 1)] & 0xFFFFFF;
  for (int i = 0; i < width_ * height_; ++i) {
    if ((pixels_[i] & 0xFFFFFF) == key) pixels_[i] &= 0xFFFFFF;
  }
  EdgeColour();
  if (smoothEdges) SmoothEdges();
}

// Transparent words take the colour of their first opaque neighbour (left,
// right, above, below), so that filtering at the edge does not pull in the
// removed background. Only opaque words are read, and they never change.
void CBitmap32::EdgeColour() {
  static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      uint32_t& word = pixels_[y * width_ + x];
      if (!Transparent(word)) continue;
      for (const auto& step : kSteps) {
        const int nx = x + step[0], ny = y + step[1];
        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
        const uint32_t n = pixels_[ny * width_ + nx];
        if (Transparent(n)) continue;
        word = n & 0xFFFFFF;
        break;
      }
    }
  }
}

// Each transparent word, met in row-major order, takes 32 off the alpha of
// every word of its 3 x 3 block whose alpha is at least 32; a word next to
// several transparent words is lowered once for each of them.
void CBitmap32::SmoothEdges() {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!Transparent(pixels_[y * width_ + x])) continue;
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
          uint32_t& n = pixels_[ny * width_ + nx];
          if (n > 0x1FFFFFFFu) n -= 0x20000000u;
        }
      }
    }
  }
}

void CBitmap32_ResizeNearest(CBitmap32* bitmap, int width, int height) {
  if (bitmap == nullptr || !bitmap->valid_ || width <= 0 || height <= 0 ||
      (bitmap->width_ == width && bitmap->height_ == height)) {
    return;
  }
  auto* pixels = static_cast<uint32_t*>(KK_MALLOC(static_cast<size_t>(width) * height * 4));
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * bitmap->height_ / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * bitmap->width_ / width);
      pixels[y * width + x] = bitmap->pixels_[sy * bitmap->width_ + sx];
    }
  }
  KK_FREE(bitmap->pixels_);
  bitmap->pixels_ = pixels;
  bitmap->width_ = width;
  bitmap->height_ = height;
  bitmap->byteSize_ = width * height * 4;
}
