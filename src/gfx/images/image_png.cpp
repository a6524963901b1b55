// PNG decoding through libpng, from memory.
//
// Whatever the stored form (palette, grey of 1-16 bits, 16-bit channels,
// transparency chunk), libpng is asked for 8-bit RGBA, and the row size it
// reports after its transformations is checked to be exactly 4 x width before
// a single row is read, so an image libpng cannot bring to that layout fails
// instead of writing short or long rows.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

namespace {

constexpr int kSignatureBytes = 8;

struct PngReader {
  bool failed = false;
  const uint8_t* data = nullptr;
  size_t length = 0;
  size_t position = 0;
  int width = 0;
  int height = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
};

void PngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (count > reader->length - reader->position) png_error(png, "read past the end of the data");
  std::memcpy(out, reader->data + reader->position, count);
  reader->position += count;
}

void PngWarning(png_structp, png_const_charp) {}

void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void PngReader_Release(PngReader* r) {
  if (r->png != nullptr) png_destroy_read_struct(&r->png, &r->info, &r->endInfo);
  r->png = nullptr;
  r->info = r->endInfo = nullptr;
  KK_FREE(r->rows);
  r->rows = nullptr;
}

void PngReader_Fail(PngReader* r) {
  DebugConsole->Output("ReadPNG :: a PNG error occured\n");
  r->failed = true;
  PngReader_Release(r);
  KK_FREE(r->pixels);
  r->pixels = nullptr;
}

bool PngReader_Start(PngReader* r, const void* data, int length) {
  r->data = static_cast<const uint8_t*>(data);
  r->length = length > 0 ? static_cast<size_t>(length) : 0;
  r->position = kSignatureBytes;
  if (data == nullptr || r->length < kSignatureBytes || png_sig_cmp(r->data, 0, kSignatureBytes) != 0) {
    DebugConsole->Output("Not a PNG\n");
    return false;
  }
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (r->png == nullptr) return false;
  r->info = png_create_info_struct(r->png);
  r->endInfo = png_create_info_struct(r->png);
  return r->info != nullptr && r->endInfo != nullptr;
}

// Reads the header and sets up the transformations to 8-bit RGBA. Must run
// inside the caller's setjmp.
bool PngReader_SetUp(PngReader* r) {
  png_set_read_fn(r->png, r, PngReadFromMemory);
  png_set_sig_bytes(r->png, kSignatureBytes);
  png_set_user_limits(r->png, kImageMaxSide, kImageMaxSide);
  png_read_info(r->png, r->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (!Image_SizeAcceptable(static_cast<long>(width), static_cast<long>(height))) return false;
  r->width = static_cast<int>(width);
  r->height = static_cast<int>(height);

  if (depth == 16) png_set_strip_16(r->png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
  const bool hasTrns = png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
  if (hasTrns) png_set_tRNS_to_alpha(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r->png);
  if (!hasTrns &&
      (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE)) {
    png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return png_get_rowbytes(r->png, r->info) == static_cast<size_t>(r->width) * 4;
}

// Steps 1-3: the header read and the transformations set; the libpng
// structures stay for the pixels (PngReader_Release ends them).
bool PngReader_ReadHeader(PngReader* r, const void* data, int length) {
  if (!PngReader_Start(r, data, length)) {
    PngReader_Fail(r);
    return false;
  }
  if (setjmp(png_jmpbuf(r->png)) != 0) {
    PngReader_Fail(r);
    return false;
  }
  if (!PngReader_SetUp(r)) {
    PngReader_Fail(r);
    return false;
  }
  return true;
}

// The header, then the whole image into r->pixels.
bool PngReader_Decode(PngReader* r, const void* data, int length) {
  if (!PngReader_ReadHeader(r, data, length)) return false;
  // The header's jump target is gone with its frame: the pixels need their own.
  if (setjmp(png_jmpbuf(r->png)) != 0) {
    PngReader_Fail(r);
    return false;
  }
  const size_t pitch = static_cast<size_t>(r->width) * 4;
  r->pixels = static_cast<uint8_t*>(KK_CALLOC(pitch * static_cast<size_t>(r->height)));
  r->rows = static_cast<png_bytep*>(KK_MALLOC(sizeof(png_bytep) * static_cast<size_t>(r->height)));
  if (r->pixels == nullptr || r->rows == nullptr) {
    PngReader_Fail(r);
    return false;
  }
  for (int y = 0; y < r->height; ++y) r->rows[y] = r->pixels + pitch * static_cast<size_t>(y);
  png_read_image(r->png, r->rows);
  png_read_end(r->png, r->endInfo);
  PngReader_Release(r);
  return true;
}

// The one-image cache of ReadPNG (main thread only).
PngReader* g_pngCache = nullptr;

}  // namespace

uint8_t* ReadPNG(const void* data, int length, int* width, int* height, bool applyScale) {
  if (g_pngCache == nullptr) {
    auto* reader = new PngReader;
    if (!PngReader_Decode(reader, data, length)) {
      delete reader;
      *width = *height = -1;
      return nullptr;
    }
    if (applyScale) Image_ApplyGlobalScale(reader->pixels, &reader->width, &reader->height);
    g_pngCache = reader;
  }
  *width = g_pngCache->width;
  *height = g_pngCache->height;
  return g_pngCache->pixels;
}

void ReadPNG_FreeCache() {
  if (g_pngCache == nullptr) return;
  KK_FREE(g_pngCache->pixels);
  delete g_pngCache;
  g_pngCache = nullptr;
}

bool ReadPNG_GetSize(const void* data, int length, int* width, int* height) {
  PngReader reader;
  if (!PngReader_ReadHeader(&reader, data, length)) {
    *width = *height = -1;
    return false;
  }
  PngReader_Release(&reader);
  *width = reader.width;
  *height = reader.height;
  return true;
}

// The job's decode: its own reader, never the cache; the pixels pass to the caller.
uint8_t* Image_DecodePngOwned(const void* data, int length, int* width, int* height, bool applyScale) {
  PngReader reader;
  if (!PngReader_Decode(&reader, data, length)) {
    *width = *height = -1;
    return nullptr;
  }
  if (applyScale) Image_ApplyGlobalScale(reader.pixels, &reader.width, &reader.height);
  *width = reader.width;
  *height = reader.height;
  return reader.pixels;
}
