#include "gfx/images/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "io/buffers/load_save.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void PngWriteError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWriteWarning(png_structp, png_const_charp) {}

// One step of the write, with the text that names it when libpng fails there.
// The steps run in separate frames so that nothing with a destructor lives
// between setjmp and the jump.
template <typename Step>
bool Guarded(png_structp png, const char* failure, Step step) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    DebugConsole->Output("%s", failure);
    return false;
  }
  step();
  return true;
}

bool WriteImage(png_structp png, png_infop info, const uint8_t* pixels, int width, int height,
                std::vector<uint8_t>* out, png_bytep* rows) {
  for (int i = 0; i < height; ++i)
    rows[i] = const_cast<png_bytep>(pixels) + static_cast<size_t>(i) * width * 4;
  return Guarded(png, "[write_png_file] Error during init_io\n",
                 [&] { png_set_write_fn(png, out, AppendBytes, nullptr); }) &&
         Guarded(png, "[write_png_file] Error during writing header\n",
                 [&] {
                   png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                                8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                                PNG_FILTER_TYPE_DEFAULT);
                   png_write_info(png, info);
                 }) &&
         Guarded(png, "[write_png_file] Error during writing bytes", [&] { png_write_image(png, rows); }) &&
         Guarded(png, "[write_png_file] Error during end of write", [&] { png_write_end(png, nullptr); });
}

}  // namespace

bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  out->clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWriteWarning);
  if (png == nullptr) {
    DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  auto* rows = static_cast<png_bytep*>(KK_MALLOC(sizeof(png_bytep) * static_cast<size_t>(height)));
  const bool ok = WriteImage(png, info, pixels, width, height, out, rows);
  KK_FREE(rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) out->clear();
  return ok;
}

int write_png_file(const char* name, const uint8_t* pixels, int width, int height) {
  std::vector<uint8_t> bytes;
  if (name == nullptr || !PNG_EncodeRGBA(pixels, width, height, &bytes) || bytes.size() > 0x7FFFFFFF)
    return 0;
  return LoadSave_WriteFile(name, bytes.data(), static_cast<int32_t>(bytes.size())) ? 1 : 0;
}
