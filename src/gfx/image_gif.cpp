// GIF decoding through giflib, from memory: the first image only, placed at
// its offset on a transparent buffer the size of the logical screen.
#include <gif_lib.h>

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/image_decode.h"
#include "gfx/image_internal.h"

namespace {

struct GifSource {
  const uint8_t* data;
  size_t length;
  size_t position;
};

int GifReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (count < 0 || static_cast<size_t>(count) > src->length - src->position) return 0;
  std::memcpy(out, src->data + src->position, static_cast<size_t>(count));
  src->position += static_cast<size_t>(count);
  return count;
}

GifFileType* GifOpen(GifSource* src, const void* data, int length) {
  if (data == nullptr || length <= 0) return nullptr;
  *src = {static_cast<const uint8_t*>(data), static_cast<size_t>(length), 0};
  int error = 0;
  return DGifOpen(src, GifReadFromMemory, &error);
}

void GifClose(GifFileType* gif) {
  int error = 0;
  DGifCloseFile(gif, &error);
}

// The transparent index from the image's graphics control extensions (the
// last one wins), or -1.
int GifTransparentIndex(const SavedImage& image) {
  int index = -1;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = image.ExtensionBlocks[i];
    if (e.Function == GRAPHICS_EXT_FUNC_CODE && e.ByteCount == 4 && (e.Bytes[0] & 1) != 0) index = e.Bytes[3];
  }
  return index;
}

void GifPlaceImage(const GifFileType* gif, uint8_t* out, int width, int height) {
  const SavedImage& image = gif->SavedImages[0];
  // The image's own colour table, when it has one, is the one its indices mean.
  const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (map == nullptr || image.RasterBits == nullptr) return;
  const int transparent = GifTransparentIndex(image);
  const GifImageDesc& d = image.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    const int sy = d.Top + y;
    if (sy < 0 || sy >= height) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int sx = d.Left + x;
      if (sx < 0 || sx >= width) continue;
      const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
      if (index >= map->ColorCount) continue;  // stays transparent black
      uint8_t* p = out + (static_cast<size_t>(sy) * width + sx) * 4;
      p[0] = map->Colors[index].Red;
      p[1] = map->Colors[index].Green;
      p[2] = map->Colors[index].Blue;
      p[3] = index == transparent ? 0 : 255;
    }
  }
}

}  // namespace

// Every transparent pixel takes the average colour of the opaque pixels of
// its 3 x 3 neighbourhood, so that filtering at the edges of shapes does not
// pull in black. Opaque pixels never change, so the order does not matter.
void Image_BleedTransparent(uint8_t* pixels, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
      if (p[3] != 0) continue;
      int sum[3] = {0, 0, 0}, n = 0;
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const uint8_t* q = pixels + (static_cast<size_t>(ny) * width + nx) * 4;
          if (q[3] == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += q[c];
          ++n;
        }
      }
      if (n == 0) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
}

uint8_t* ReadGIF(const void* data, int length, int* width, int* height, bool /*scale*/, bool bleedTransparent) {
  GifSource src;
  GifFileType* gif = GifOpen(&src, data, length);
  if (gif == nullptr) return nullptr;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DebugConsole->Output("ReadGIF :: a GIF error occured\n");
    GifClose(gif);
    return nullptr;
  }
  const int w = gif->SWidth, h = gif->SHeight;
  if (!Image_SizeAcceptable(w, h)) {
    GifClose(gif);
    return nullptr;
  }
  auto* pixels = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(w) * h * 4));
  if (pixels != nullptr) {
    GifPlaceImage(gif, pixels, w, h);
    if (bleedTransparent) Image_BleedTransparent(pixels, w, h);
    *width = w;
    *height = h;
  }
  GifClose(gif);
  return pixels;
}

bool ReadGIF_GetSize(const void* data, int length, int* width, int* height) {
  GifSource src;
  GifFileType* gif = GifOpen(&src, data, length);
  if (gif == nullptr) return false;
  *width = gif->SWidth;
  *height = gif->SHeight;
  GifClose(gif);
  return true;
}
