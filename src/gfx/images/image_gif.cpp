// GIF decoding through giflib, from memory: the first image only, placed at
// its offset on a transparent buffer the size of the logical screen. Only
// the records up to the end of the first image are read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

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

// Rows of an interlaced image arrive in four passes.
int GifRowOfLine(int line, int height, bool interlaced) {
  if (!interlaced) return line;
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < rows) return kStart[pass] + line * kStep[pass];
    line -= rows;
  }
  return -1;
}

// Reads extensions up to the first image, keeping the transparent index of
// the graphics control extensions before it (the last one wins).
bool GifSkipToFirstImage(GifFileType* gif, int* transparent) {
  *transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type != EXTENSION_RECORD_TYPE) return false;  // the file ends without an image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0) {
      *transparent = block[4];
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

// Decodes the first image line by line straight onto the screen buffer, so
// that no raster of the image's stated size is ever allocated.
bool GifPlaceFirstImage(GifFileType* gif, uint8_t* out, int width, int height, ImageRect* placed) {
  int transparent = -1;
  if (!GifSkipToFirstImage(gif, &transparent)) return false;
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0 || d.Width > kImageMaxSide || d.Height > kImageMaxSide) return false;
  // The image's own colour table, when it has one, is the one its indices mean.
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  *placed = {std::max(d.Left, 0), std::max(d.Top, 0), std::min(d.Left + d.Width, width),
             std::min(d.Top + d.Height, height)};
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  for (int i = 0; i < d.Height; ++i) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return false;
    const int sy = d.Top + GifRowOfLine(i, d.Height, d.Interlace);
    if (map == nullptr || sy < 0 || sy >= height) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int sx = d.Left + x;
      const int index = line[x];
      if (sx >= width || index >= map->ColorCount) continue;  // stays transparent black
      uint8_t* p = out + (static_cast<size_t>(sy) * width + sx) * 4;
      p[0] = map->Colors[index].Red;
      p[1] = map->Colors[index].Green;
      p[2] = map->Colors[index].Blue;
      p[3] = index == transparent ? 0 : 255;
    }
  }
  return true;
}

}  // namespace

// Every transparent pixel takes the average colour of the opaque pixels of
// its 3 x 3 neighbourhood, so that filtering at the edges of shapes does not
// pull in black. Opaque pixels never change, so the order does not matter.
void Image_BleedTransparent(uint8_t* pixels, int width, int height, const ImageRect& area) {
  // Only pixels next to the area can have an opaque neighbour.
  const int x0 = std::max(area.left - 1, 0), y0 = std::max(area.top - 1, 0);
  const int x1 = std::min(area.right + 1, width), y1 = std::min(area.bottom + 1, height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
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

uint8_t* ReadGIF(const void* data, int length, int* width, int* height, bool /*scale*/,
                 bool bleedTransparent) {
  GifSource src;
  GifFileType* gif = GifOpen(&src, data, length);
  if (gif == nullptr) return nullptr;
  const int w = gif->SWidth, h = gif->SHeight;
  uint8_t* pixels = nullptr;
  ImageRect placed{0, 0, 0, 0};
  if (Image_SizeAcceptable(w, h)) {
    pixels = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(w) * h * 4));
    if (pixels != nullptr && !GifPlaceFirstImage(gif, pixels, w, h, &placed)) {
      DebugConsole->Output("ReadGIF :: a GIF error occured\n");
      KK_FREE(pixels);
      pixels = nullptr;
    }
  }
  GifClose(gif);
  if (pixels == nullptr) return nullptr;
  if (bleedTransparent) Image_BleedTransparent(pixels, w, h, placed);
  *width = w;
  *height = h;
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
