#include "image_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace gfxtest {
namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

int AppendGif(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject* ColourMap(const std::vector<uint32_t>& colours) {
  if (colours.empty()) return nullptr;
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  std::vector<GifColorType> entries(size, GifColorType{0, 0, 0});
  for (size_t i = 0; i < colours.size(); ++i) {
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                  static_cast<GifByteType>(colours[i])};
  }
  return GifMakeMapObject(size, entries.data());
}

}  // namespace

Bytes MakePng(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (size_t i = 0; i + 2 < s.palette.size(); i += 3)
    palette.push_back({s.palette[i], s.palette[i + 1], s.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!s.trns.empty()) {
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
    } else {
      png_color_16 key{};
      key.gray = key.red = static_cast<png_uint_16>(s.trns[0]);
      key.green = static_cast<png_uint_16>(s.trns.size() > 1 ? s.trns[1] : 0);
      key.blue = static_cast<png_uint_16>(s.trns.size() > 2 ? s.trns[2] : 0);
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const Bytes& row : s.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes MakeRgbaPng(int width, int height, const std::vector<uint32_t>& pixels) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.colourType = PNG_COLOR_TYPE_RGBA;
  for (int y = 0; y < height; ++y) {
    Bytes row(static_cast<size_t>(width) * 4);
    std::memcpy(row.data(), pixels.data() + static_cast<size_t>(y) * width, row.size());
    s.rows.push_back(row);
  }
  return MakePng(s);
}

Bytes MakeGif(const GifSpec& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  ColorMapObject* global = ColourMap(s.globalColours);
  ColorMapObject* local = ColourMap(s.localColours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, 0, global);
  if (s.transparentIndex >= 0) {
    GifByteType ext[4] = {1, 0, 0, static_cast<GifByteType>(s.transparentIndex)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, local);
  std::vector<GifPixelType> line(s.width);
  for (int y = 0; y < s.height; ++y) {
    // An interlaced image is written in its pass order.
    int row = y;
    if (s.interlace) {
      static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      int n = y;
      for (int pass = 0; pass < 4; ++pass) {
        const int count =
            s.height > kStart[pass] ? (s.height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < count) {
          row = kStart[pass] + n * kStep[pass];
          break;
        }
        n -= count;
      }
    }
    for (int x = 0; x < s.width; ++x) line[x] = s.indices[static_cast<size_t>(row) * s.width + x];
    EGifPutLine(gif, line.data(), s.width);
  }
  EGifCloseFile(gif, &error);
  if (s.dropLocalMap && local != nullptr) {
    // Header and screen, global map, control extension, then the image descriptor.
    const size_t descriptor = 13 + (global ? 3 * global->ColorCount : 0) + (s.transparentIndex >= 0 ? 8 : 0);
    const size_t table = descriptor + 10;
    out[descriptor + 9] &= 0x78;  // no local map
    out.erase(out.begin() + table, out.begin() + table + 3 * local->ColorCount);
  }
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return out;
}

Bytes MakeJpeg(int width, int height, int components, const Bytes& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(cinfo.next_scanline) * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

std::vector<uint32_t> Words(const uint8_t* pixels, int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  if (pixels != nullptr) std::memcpy(out.data(), pixels, out.size() * 4);
  return out;
}

}  // namespace gfxtest
