// What the decoders share: the global texture scale and the box filter that
// applies it, and their place in the texture records' dispatch.
#include "gfx/images/image_decode.h"

#include "gfx/images/image_internal.h"

int TextureGlobalScale = 1;

bool Image_SizeAcceptable(long width, long height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

void Image_DownsampleBox(int newWidth, int newHeight, uint8_t* dst, int oldWidth, int oldHeight,
                         const uint8_t* src) {
  // 16.16 fixed-point steps through the source.
  const int64_t stepX = static_cast<int64_t>(oldWidth) * 65536 / newWidth;
  const int64_t stepY = static_cast<int64_t>(oldHeight) * 65536 / newHeight;
  const size_t pitch = static_cast<size_t>(oldWidth) * 4;
  for (int y = 0; y < newHeight; ++y) {
    const size_t sy = static_cast<size_t>((y * stepY) >> 16);
    const uint8_t* row0 = src + sy * pitch;
    const uint8_t* row1 = row0 + pitch;
    for (int x = 0; x < newWidth; ++x) {
      const size_t sx = static_cast<size_t>((x * stepX) >> 16) * 4;
      for (int c = 0; c < 4; ++c) {
        const int sum = row0[sx + c] + row0[sx + 4 + c] + row1[sx + c] + row1[sx + 4 + c];
        *dst++ = static_cast<uint8_t>(sum >> 2);
      }
    }
  }
}

void Image_ApplyGlobalScale(uint8_t* pixels, int* width, int* height) {
  int scale = TextureGlobalScale;
  while (scale > 1 && *width >= 2 && *height >= 2) {
    Image_DownsampleBox(*width / 2, *height / 2, pixels, *width, *height, pixels);
    *width /= 2;
    *height /= 2;
    scale /= 2;
  }
}

namespace {

// The records hand sizes as size_t; the decoders read at most 2 GB.
bool Length(size_t size, int* length) {
  if (size > 0x7FFFFFFF) return false;
  *length = static_cast<int>(size);
  return true;
}

}  // namespace

bool Image_GetSize(ImageKind kind, const uint8_t* data, size_t size, int* width, int* height) {
  int length;
  if (!Length(size, &length)) return false;
  switch (kind) {
    case ImageKind::kPNG:
      return ReadPNG_GetSize(data, length, width, height);
    case ImageKind::kGIF:
      return ReadGIF_GetSize(data, length, width, height);
    case ImageKind::kQOI:
    case ImageKind::kQOIBzip2:
      return ReadQOI_GetSize(data, length, width, height);
    case ImageKind::kJPEG:
      return ReadJPEG_GetSize(data, length, width, height);
    case ImageKind::kCount:
      break;
  }
  return false;
}

uint8_t* Image_Decode(ImageKind kind, const uint8_t* data, size_t size, bool allowScale, int* width,
                      int* height) {
  int length;
  if (!Length(size, &length)) return nullptr;
  switch (kind) {
    case ImageKind::kPNG:
      return Image_DecodePngOwned(data, length, width, height, allowScale);
    case ImageKind::kGIF:
      return ReadGIF(data, length, width, height, false, true);
    case ImageKind::kQOI:
    case ImageKind::kQOIBzip2:
      return ReadQOI(data, length, width, height);
    case ImageKind::kJPEG:
      return ReadJPEG(data, length, width, height);
    case ImageKind::kCount:
      break;
  }
  return nullptr;
}
