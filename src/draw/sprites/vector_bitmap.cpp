// The images of vector bitmap objects: JPEG (alone, with the block's shared
// tables, or with a zlib-packed alpha plane), PNG, GIF, palette rows and
// direct pixels, decoded into RGBA8.
#include <cstring>

#include "core/memory/memory_manager.h"
#include "draw/sprites/vector_shape.h"
#include "ds/formats/stream.h"
#include "gfx/images/image_decode.h"

namespace {

// Takes decoder pixels (memory-manager owned) into the vector.
bool TakePixels(uint8_t* pixels, int w, int h, std::vector<uint32_t>* out) {
  if (pixels == nullptr || w <= 0 || h <= 0) {
    if (pixels != nullptr) KK_FREE(pixels);
    return false;
  }
  out->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::memcpy(out->data(), pixels, out->size() * 4);
  KK_FREE(pixels);
  return true;
}

bool DecodeJpeg(const VectorObject& b, const uint8_t* tables, int32_t tablesSize, std::vector<uint32_t>* out,
                int* w, int* h) {
  uint8_t* pixels = nullptr;
  if (b.bitmapKind != 0 || tables == nullptr || tablesSize <= 0) {
    pixels = ReadJPEG(b.data, b.dataSize, w, h);
  } else {
    // Tables first, then the image, as one stream: the end marker of the
    // tables and the start marker of the image between them are dropped.
    size_t keep = static_cast<size_t>(tablesSize);
    size_t skip = 0;
    if (keep >= 2 && tables[keep - 2] == 0xFF && tables[keep - 1] == 0xD9 && b.dataSize >= 2 &&
        b.data[0] == 0xFF && b.data[1] == 0xD8) {
      keep -= 2;
      skip = 2;
    }
    std::vector<uint8_t> joined(tables, tables + keep);
    joined.insert(joined.end(), b.data + skip, b.data + b.dataSize);
    pixels = ReadJPEG(joined.data(), static_cast<int>(joined.size()), w, h);
  }
  return TakePixels(pixels, *w, *h, out);
}

// The alpha plane: a length word and a zlib stream, one byte per pixel in
// order. An alpha plane that does not inflate to a whole image fails the
// decode.
bool ApplyAlpha(const VectorObject& b, std::vector<uint32_t>* pixels) {
  CStream packed(b.alpha, b.alphaSize);
  CStream* alpha = packed.ZDecompress();
  if (alpha == nullptr) return false;
  const bool whole = static_cast<size_t>(alpha->Capacity()) >= pixels->size();
  if (whole) {
    const uint8_t* a = alpha->Data();
    for (size_t i = 0; i < pixels->size(); ++i)
      (*pixels)[i] = ((*pixels)[i] & 0x00FFFFFFu) | uint32_t{a[i]} << 24;
  }
  delete alpha;
  return whole;
}

// A palette entry or a direct pixel (b0, b1, b2, b3) as the pixel
// b3 << 24 | b0 << 16 | b1 << 8 | b2.
uint32_t PixelWord(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

}  // namespace

bool VectorBitmap_Decode(const VectorObject& b, const uint8_t* tables, int32_t tablesSize,
                         std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  bool ok = false;
  // A bitmap of a newer file keeps its image on a texture page and has no
  // bytes here; its kind and sizes were never checked against any.
  const int32_t kind = b.data != nullptr ? b.bitmapKind : -1;
  switch (kind) {
    case 0:
    case 1:
    case 2:
      ok = DecodeJpeg(b, tables, tablesSize, pixels, &w, &h) && (b.bitmapKind != 2 || ApplyAlpha(b, pixels));
      break;
    case 3: {
      const uint8_t* png = ReadPNG(b.data, b.dataSize, &w, &h, false);
      ok = png != nullptr && w > 0 && h > 0;
      if (ok) {
        pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        std::memcpy(pixels->data(), png, pixels->size() * 4);
      }
      ReadPNG_FreeCache();
      break;
    }
    case 4: {
      uint8_t* gif = ReadGIF(b.data, b.dataSize, &w, &h, false, false);
      ok = TakePixels(gif, w, h, pixels);
      break;
    }
    case 5:
    case 8: {
      // The reader has checked every row and index against the palette.
      w = b.width;
      h = b.height;
      const size_t row = (static_cast<size_t>(w) + 3) & ~size_t{3};
      pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          (*pixels)[static_cast<size_t>(y) * w + x] = PixelWord(b.palette + 4 * b.data[row * y + x]);
      }
      ok = true;
      break;
    }
    case 6:
    case 7:
    case 9:
      w = b.width;
      h = b.height;
      pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = PixelWord(b.data + 4 * i);
      ok = true;
      break;
    default:
      break;
  }
  if (!ok) {
    pixels->clear();
    return false;
  }
  *width = w;
  *height = h;
  return true;
}
