// What the decoders share: the format tags, the global texture scale and the
// box filter that applies it.
#include "gfx/image_decode.h"

#include <cstring>

#include "gfx/image_internal.h"

int TextureGlobalScale = 1;

bool Image_SizeAcceptable(long width, long height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

ImageFormat Image_DetectFormat(const void* data, int length) {
  if (data == nullptr || length < 3) return ImageFormat::Unknown;
  const auto* b = static_cast<const uint8_t*>(data);
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
  if (length < 4) return ImageFormat::Unknown;
  static const struct {
    char tag[5];
    ImageFormat format;
  } kTags[] = {{"\x89PNG", ImageFormat::Png}, {"GIF8", ImageFormat::Gif}, {"fioq", ImageFormat::Qoi},
               {"2zoq", ImageFormat::Qoi2},   {"RAW ", ImageFormat::Raw}};
  for (const auto& t : kTags) {
    if (std::memcmp(b, t.tag, 4) == 0) return t.format;
  }
  return ImageFormat::Unknown;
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
