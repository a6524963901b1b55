#include "gfx/images/bitmap.h"

#include <cstring>

#include "core/memory/memory_manager.h"

namespace {

struct FormatInfo {
  int bits;  // the header's bit count
};
// Formats 1-7 in order.
constexpr FormatInfo kFormats[] = {{1}, {4}, {8}, {15}, {16}, {24}, {32}};

int FormatFromBitCount(int bits) {
  for (int f = 1; f <= 6; ++f) {
    if (kFormats[f - 1].bits == bits) return f;
  }
  return 7;
}

int32_t GetI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutI32(uint8_t* p, int32_t v) {
  std::memcpy(p, &v, 4);
}
void PutU16(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);
}

// A zero-filled block with its header, for pixels of the given size.
uint8_t* NewDibBlock(int width, int height, int bits, size_t pixelBytes) {
  auto* block = static_cast<uint8_t*>(KK_CALLOC(kDibHeaderBytes + pixelBytes));
  PutI32(block + 8, kDibHeaderBytes);
  PutI32(block + 12, 40);
  PutI32(block + 16, width);
  PutI32(block + 20, height);
  PutU16(block + 24, 1);
  PutU16(block + 26, static_cast<uint16_t>(bits));
  return block;
}

uint8_t* CopyBlock(const uint8_t* block, int size) {
  auto* copy = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(size)));
  std::memcpy(copy, block, static_cast<size_t>(size));
  return copy;
}

}  // namespace

int TBitmap_Pitch(int format, int width) {
  // Rows of 1- and 4-bit pixels hold every pixel: partial bytes round up.
  switch (format) {
    case 1:
      return (width + 7) / 8;
    case 2:
      return (width + 1) / 2;
    case 3:
      return width;
    case 4:
    case 5:
      return 2 * width;
    case 6:
      return 3 * width;
    default:
      return 4 * width;
  }
}

TBitmap* TBitmap_New() {
  return new TBitmap;
}

TBitmap::~TBitmap() {
  Changed();
  KK_FREE(block_);
}

void TBitmap::Changed() {
  ++changeCount;
  pitch_ = TBitmap_Pitch(format_, width_);
}

void TBitmap::SetWidth(int width) {
  width_ = width;
  Changed();
}

void TBitmap::SetHeight(int height) {
  height_ = height;
  Changed();
}

void TBitmap::SetFormat(int format) {
  format_ = format;
  Changed();
}

uint8_t* TBitmap::GetScanline(int row, uint8_t** rowOut, int* pitchOut) {
  if (block_ == nullptr) {
    const size_t pixelBytes = static_cast<size_t>(pitch_) * static_cast<size_t>(height_ > 0 ? height_ : 0);
    block_ = NewDibBlock(width_, height_, kFormats[(format_ >= 1 && format_ <= 7 ? format_ : 7) - 1].bits,
                         pixelBytes);
    blockSize_ = static_cast<int>(kDibHeaderBytes + pixelBytes);
    base_ = block_ + kDibHeaderBytes;
  }
  if (rowOut) *rowOut = base_ + static_cast<ptrdiff_t>(row) * pitch_;
  if (pitchOut) *pitchOut = pitch_;
  return base_;
}

void TBitmap::FreePixels() {
  KK_FREE(block_);
  block_ = base_ = nullptr;
  blockSize_ = 0;
  Changed();
}

void TBitmap::AttachData(uint8_t* block, int size) {
  KK_FREE(block_);
  block_ = block;
  blockSize_ = size;
  width_ = GetI32(block + 16);
  height_ = GetI32(block + 20);
  format_ = 7;
  base_ = block + GetI32(block + 8);
  Changed();
}

void TBitmap::Assign(const IBitmap& other) {
  FreePixels();
  width_ = other.GetWidth();
  height_ = other.GetHeight();
  const auto* source = dynamic_cast<const TBitmap*>(&other);
  if (source != nullptr && source->block_ != nullptr) {
    block_ = CopyBlock(source->block_, source->blockSize_);
    blockSize_ = source->blockSize_;
    width_ = GetI32(block_ + 16);
    height_ = GetI32(block_ + 20);
    uint16_t bits;
    std::memcpy(&bits, block_ + 26, 2);
    format_ = FormatFromBitCount(bits);
    base_ = block_ + GetI32(block_ + 8);
  }
  Changed();
}

BitmapLoader* BitmapLoader_New(const uint8_t* pixels, int width, int height) {
  return new BitmapLoader(pixels, width, height);
}

BitmapLoader::BitmapLoader(const uint8_t* pixels, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  block_ = NewDibBlock(width, height, 32, bytes);
  if (pixels != nullptr) std::memcpy(block_ + kDibHeaderBytes, pixels, bytes);
  blockSize_ = static_cast<int>(kDibHeaderBytes + bytes);
  count_ = 1;
}

BitmapLoader::~BitmapLoader() {
  KK_FREE(block_);
}

TBitmap* BitmapLoader::CreateBitmap(int n) const {
  if (n < 0 || n >= count_) return nullptr;
  auto* bitmap = new TBitmap;
  bitmap->AttachData(CopyBlock(block_, blockSize_), blockSize_);
  return bitmap;
}
