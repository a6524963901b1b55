// JPEG decoding through libjpeg, from memory.
//
// libjpeg reports fatal errors through a callback that must not return. Its
// exit jumps back to the decoder, which logs the message and returns null:
// decodes run on worker threads, where nothing may unwind through C frames.
#include <csetjmp>
#include <cstdio>
// jpeglib.h uses FILE without declaring it.
#include <jpeglib.h>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

namespace {

struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf exit;
};

void JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  DebugConsole->Output("ReadJPEG :: %s\n", text);
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->exit, 1);
}

// Warnings (damaged but readable data) are not worth a line each.
void JpegOutputMessage(j_common_ptr) {}

// Holds one decompressor; all state the jump may leave behind lives here, not
// in locals of the function that called setjmp.
struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  uint8_t* pixels = nullptr;
  uint8_t* scanline = nullptr;
};

void JpegDecoder_Init(JpegDecoder* d) {
  d->cinfo.err = jpeg_std_error(&d->error.base);
  d->error.base.error_exit = JpegErrorExit;
  d->error.base.output_message = JpegOutputMessage;
  jpeg_create_decompress(&d->cinfo);
}

void JpegDecoder_Destroy(JpegDecoder* d) {
  jpeg_destroy_decompress(&d->cinfo);
  KK_FREE(d->scanline);
  d->scanline = nullptr;
}

// Reads the header into d->cinfo; false when libjpeg suspends.
bool JpegDecoder_ReadHeader(JpegDecoder* d, const void* data, int length) {
  // The memory source ends damaged data with an end-of-image marker, so
  // reading never waits for bytes that cannot come.
  jpeg_mem_src(&d->cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(length));
  int result;
  do {
    result = jpeg_read_header(&d->cinfo, TRUE);
  } while (result == JPEG_HEADER_TABLES_ONLY);
  return result == JPEG_HEADER_OK;
}

void JpegConvertRow(const uint8_t* in, uint8_t* out, int width, int components) {
  for (int x = 0; x < width; ++x, out += 4) {
    if (components == 1) {
      out[0] = out[1] = out[2] = in[x];
      out[3] = 255;
    } else if (components == 3) {
      out[0] = in[x * 3];
      out[1] = in[x * 3 + 1];
      out[2] = in[x * 3 + 2];
      out[3] = 255;
    } else {
      for (int c = 0; c < 4; ++c) out[c] = in[x * 4 + c];
    }
  }
}

// Decodes the whole image into d->pixels; false on a suspended or refused
// image. Runs inside the caller's setjmp.
bool JpegDecoder_Run(JpegDecoder* d, const void* data, int length, int* width, int* height) {
  if (!JpegDecoder_ReadHeader(d, data, length)) return false;
  if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) {
    d->cinfo.out_color_space = JCS_CMYK;
  } else if (d->cinfo.jpeg_color_space != JCS_GRAYSCALE) {
    d->cinfo.out_color_space = JCS_RGB;
  }
  jpeg_calc_output_dimensions(&d->cinfo);
  const int w = static_cast<int>(d->cinfo.output_width), h = static_cast<int>(d->cinfo.output_height);
  const int components = d->cinfo.output_components;
  if (!Image_SizeAcceptable(w, h) || (components != 1 && components != 3 && components != 4)) return false;
  jpeg_start_decompress(&d->cinfo);
  d->pixels = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(w) * h * 4));
  d->scanline = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(w) * components));
  if (d->pixels == nullptr || d->scanline == nullptr) return false;
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    const JDIMENSION y = d->cinfo.output_scanline;
    JSAMPROW row = d->scanline;
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
    JpegConvertRow(d->scanline, d->pixels + static_cast<size_t>(y) * w * 4, w, components);
  }
  jpeg_finish_decompress(&d->cinfo);
  *width = w;
  *height = h;
  return true;
}

}  // namespace

uint8_t* ReadJPEG(const void* data, int length, int* width, int* height) {
  if (data == nullptr || length <= 0) return nullptr;
  auto* d = new JpegDecoder;
  JpegDecoder_Init(d);
  uint8_t* result = nullptr;
  if (setjmp(d->error.exit) == 0 && JpegDecoder_Run(d, data, length, width, height)) {
    result = d->pixels;
    d->pixels = nullptr;
  }
  KK_FREE(d->pixels);
  JpegDecoder_Destroy(d);
  delete d;
  return result;
}

bool ReadJPEG_GetSize(const void* data, int length, int* width, int* height) {
  if (data == nullptr || length <= 0) return false;
  auto* d = new JpegDecoder;
  JpegDecoder_Init(d);
  bool ok = false;
  if (setjmp(d->error.exit) == 0 && JpegDecoder_ReadHeader(d, data, length)) {
    jpeg_calc_output_dimensions(&d->cinfo);
    *width = static_cast<int>(d->cinfo.output_width);
    *height = static_cast<int>(d->cinfo.output_height);
    ok = true;
  }
  JpegDecoder_Destroy(d);
  delete d;
  return ok;
}
