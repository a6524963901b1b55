#include "shell/window/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "io/buffers/buffer_files.h"
#include "io/buffers/buffer_table.h"

// ---- The quantiser ----

namespace {

constexpr int32_t kNetSize = 256;
constexpr int32_t kSpecials = 3;
constexpr int32_t kCycles = 100;
constexpr int32_t kSamplingFactor = 30;
constexpr int32_t kAlphaDecrement = 30 + (kSamplingFactor - 1) / 3;
constexpr int32_t kSmallestFrame = 503;
constexpr int64_t kLargestFrame = int64_t{16384} * 16384;

int32_t Radius(int32_t biased) {
  int32_t rad = biased >> 6;
  return rad <= 1 ? 0 : rad;
}

}  // namespace

NeuQuant::NeuQuant(const uint32_t* pixels, int32_t count) : pixels_(pixels), count_(count) {
  for (int32_t i = 0; i < kNetSize; ++i) {
    double v = i >= kSpecials ? (i - kSpecials) * 255.0 / (kNetSize - kSpecials) : 0;
    network_[i][0] = network_[i][1] = network_[i][2] = v;
    freq_[i] = 1.0 / kNetSize;
    bias_[i] = 0;
  }
  network_[1][0] = network_[1][1] = network_[1][2] = 255;
  std::memset(colourMap_, 0, sizeof colourMap_);
  std::memset(index_, 0, sizeof index_);
}

int32_t NeuQuant::Contest(double b, double g, double r) {
  double bestDist = 1e30, bestBiasDist = 1e30;
  int32_t best = -1, bestBias = -1;
  for (int32_t i = kSpecials; i < kNetSize; ++i) {
    const double* n = network_[i];
    double dist = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
    double biased = dist - bias_[i];
    if (biased < bestBiasDist) {
      bestBiasDist = biased;
      bestBias = i;
    }
    freq_[i] -= freq_[i] / 1024;
    bias_[i] += freq_[i];
  }
  freq_[best] += 1.0 / 1024;
  bias_[best] -= 1;
  return bestBias;
}

void NeuQuant::Move(int32_t j, double factor, double b, double g, double r) {
  double* n = network_[j];
  n[0] -= (n[0] - b) * factor;
  n[1] -= (n[1] - g) * factor;
  n[2] -= (n[2] - r) * factor;
}

void NeuQuant::Learn() {
  const int32_t samples = count_ / kSamplingFactor;
  // Small frames have fewer than 100 samples; every sample is then a step
  // of the schedule rather than none.
  const int32_t delta = std::max(samples / kCycles, 1);
  int32_t alpha = 1024;
  int32_t radius = 2048;
  int32_t rad = Radius(radius);
  int32_t step = count_ % 499 ? 499 : count_ % 491 ? 491 : count_ % 487 ? 487 : 503;
  int64_t pos = 0;
  for (int32_t i = 0; i < samples;) {
    uint32_t p = pixels_[pos];
    double b = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, r = p & 0xFF;
    if (i == 0) {
      network_[2][0] = b;
      network_[2][1] = g;
      network_[2][2] = r;
    }
    int32_t j = -1;
    for (int32_t s = 0; s < kSpecials && j < 0; ++s)
      if (network_[s][0] == b && network_[s][1] == g && network_[s][2] == r) j = s;
    if (j < 0) j = Contest(b, g, r);
    if (j >= kSpecials) {
      double a = alpha / 1024.0;
      Move(j, a, b, g, r);
      if (rad > 0) {
        int32_t lo = std::max(j - rad, kSpecials - 1), hi = std::min(j + rad, kNetSize);
        int32_t up = j + 1, down = j - 1;
        for (int32_t q = 0; up < hi || down > lo; ++q) {
          double factor = a * (rad * rad - q * q) / (rad * rad);
          if (up < hi) Move(up++, factor, b, g, r);
          if (down > lo) Move(down--, factor, b, g, r);
        }
      }
    }
    pos += step;
    while (pos >= count_) pos -= count_;
    ++i;
    if (i % delta == 0) {
      alpha -= alpha / kAlphaDecrement;
      radius -= radius / 30;
      rad = Radius(radius);
    }
  }
}

void NeuQuant::FixAndIndex() {
  for (int32_t i = 0; i < kNetSize; ++i) {
    for (int32_t c = 0; c < 3; ++c)
      colourMap_[i][c] = std::clamp(static_cast<int32_t>(network_[i][c] + 0.5), 0, 255);
    colourMap_[i][3] = i;
  }
  int32_t previous = 0, start = 0;
  for (int32_t i = 0; i < kNetSize; ++i) {
    int32_t smallest = i;
    for (int32_t k = i + 1; k < kNetSize; ++k)
      if (colourMap_[k][1] < colourMap_[smallest][1]) smallest = k;
    if (smallest != i)
      for (int32_t c = 0; c < 4; ++c) std::swap(colourMap_[i][c], colourMap_[smallest][c]);
    int32_t green = colourMap_[i][1];
    if (green != previous) {
      index_[previous] = (start + i) >> 1;
      for (int32_t v = previous + 1; v < green; ++v) index_[v] = i;
      previous = green;
      start = i;
    }
  }
  index_[previous] = (start + kNetSize - 1) >> 1;
  for (int32_t v = previous + 1; v < 256; ++v) index_[v] = kNetSize - 1;
}

int32_t NeuQuant::Search(int32_t b, int32_t g, int32_t r) const {
  int32_t bestDist = 1000, best = -1;
  int32_t up = index_[g & 0xFF], down = up - 1;
  auto consider = [&](int32_t row, int32_t greenDist) {
    const int32_t* p = colourMap_[row];
    int32_t dist = greenDist + std::abs(p[0] - b);
    if (dist < bestDist) {
      dist += std::abs(p[2] - r);
      if (dist < bestDist) {
        bestDist = dist;
        best = row;
      }
    }
  };
  while (up < kNetSize || down >= 0) {
    if (up < kNetSize) {
      int32_t dist = colourMap_[up][1] - g;
      if (dist >= bestDist) {
        up = kNetSize;
      } else {
        consider(up++, std::abs(dist));
      }
    }
    if (down >= 0) {
      int32_t dist = g - colourMap_[down][1];
      if (dist >= bestDist) {
        down = -1;
      } else {
        consider(down--, std::abs(dist));
      }
    }
  }
  return best < 0 ? 0 : best;
}

// ---- The GIF table and builtins ----

namespace {

std::vector<GifFileType*> g_gifs;

int32_t BufferOf(GifFileType* gif) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(gif->UserData));
}

int Output(GifFileType* gif, const GifByteType* bytes, int count) {
  IBuffer* buffer = Buffer_Get(BufferOf(gif));
  if (!buffer) return 0;
  buffer->WriteArray(BUFFER_U8, bytes, count);
  return count;
}

ColorMapObject* FixedPalette() {
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) return nullptr;
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t g = 0; g < 8; ++g)
      for (int32_t b = 0; b < 4; ++b) {
        GifColorType& c = map->Colors[r * 32 + g * 4 + b];
        c.Red = static_cast<GifByteType>((r + 0.5) * 255 / 8);
        c.Green = static_cast<GifByteType>((g + 0.5) * 255 / 8);
        c.Blue = static_cast<GifByteType>((b + 0.5) * 255 / 4);
      }
  return map;
}

// Closing writes the trailer through the output function; the frames and
// the screen's map are ours to free.
void Close(GifFileType* gif) {
  GifFreeSavedImages(gif);
  int error = 0;
  EGifCloseFile(gif, &error);
}

GifFileType* GifAt(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(g_gifs.size()) ? g_gifs[static_cast<size_t>(index)]
                                                                   : nullptr;
}

int32_t TakeSlot() {
  for (size_t i = 0; i < g_gifs.size(); ++i)
    if (!g_gifs[i]) return static_cast<int32_t>(i);
  size_t old = g_gifs.size();
  g_gifs.resize(old ? old * 2 : 1, nullptr);
  return static_cast<int32_t>(old);
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2) {
    Error_Report("gif_open: must specify dimensions for gif");
    return;
  }
  int32_t width = Arg_GetInt32(args, 0), height = Arg_GetInt32(args, 1);
  // The format holds 16-bit sizes; frames are kept whole in memory, so a
  // size no surface could fill is refused rather than allocated.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || int64_t{width} * height > kLargestFrame)
    return;
  int32_t buffer = Buffer_Create(16384, buffer_grow, 1);
  if (buffer < 0) return;
  int error = 0;
  GifFileType* gif = EGifOpen(reinterpret_cast<void*>(static_cast<intptr_t>(buffer)), Output, &error);
  if (!gif) {
    Buffer_Delete(buffer);
    return;
  }
  int32_t slot = TakeSlot();
  g_gifs[static_cast<size_t>(slot)] = gif;
  gif->SWidth = width;
  gif->SHeight = height;
  gif->SColorResolution = 8;
  gif->SBackGroundColor = 0;
  gif->AspectByte = 0;
  gif->SColorMap = FixedPalette();
  if (argc >= 3) {
    uint32_t colour = static_cast<uint32_t>(Arg_GetInt64(args, 2));
    gif->SBackGroundColor = Gif_FixedIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  }
  RValue_AssignReal(&result, slot);
}

// The extension blocks every frame carries: loop forever, then the delay.
bool AddFrameBlocks(SavedImage* frame, int32_t delay) {
  static const uint8_t kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const uint8_t kLoop[] = {1, 0, 0};
  const uint8_t control[] = {0, static_cast<uint8_t>(delay & 0xFF), static_cast<uint8_t>((delay >> 8) & 0xFF),
                             0xFF};
  return GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                              sizeof kApplication, const_cast<uint8_t*>(kApplication)) == GIF_OK &&
         GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE,
                              sizeof kLoop, const_cast<uint8_t*>(kLoop)) == GIF_OK &&
         GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE,
                              sizeof control, const_cast<uint8_t*>(control)) == GIF_OK;
}

// Builds the frame's bytes and colour map; false after "Gif too small".
bool FillFrame(GifFileType* gif, const uint32_t* surface, int32_t sw, int32_t sh, int32_t x, int32_t y,
               bool quantise, ColorMapObject* map, GifByteType* bytes) {
  const int32_t w = gif->SWidth, h = gif->SHeight;
  const size_t count = static_cast<size_t>(w) * h;
  auto inside = [&](int32_t col, int32_t row, uint32_t* p) {
    int64_t sx = int64_t{x} + col, sy = int64_t{y} + row;
    if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return false;
    *p = surface[static_cast<size_t>(sy) * sw + static_cast<size_t>(sx)];
    return true;
  };
  if (!quantise) {
    std::memset(bytes, gif->SBackGroundColor, count);
    for (int32_t row = 0; row < h; ++row)
      for (int32_t col = 0; col < w; ++col) {
        uint32_t p;
        if (inside(col, row, &p))
          bytes[static_cast<size_t>(row) * w + col] =
              static_cast<GifByteType>(Gif_FixedIndex(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF));
      }
    return true;
  }
  if (count < static_cast<size_t>(kSmallestFrame)) {
    Error_Report("Gif too small");
    return false;
  }
  std::vector<uint32_t> pixels(count, 0);
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) inside(col, row, &pixels[static_cast<size_t>(row) * w + col]);
  auto quant = std::make_unique<NeuQuant>(pixels.data(), static_cast<int32_t>(count));
  quant->Learn();
  quant->FixAndIndex();
  for (int32_t j = 0; j < 256; ++j) {
    const int32_t* r = quant->Row(j);
    map->Colors[j] = GifColorType{static_cast<GifByteType>(r[2]), static_cast<GifByteType>(r[1]),
                                  static_cast<GifByteType>(r[0])};
  }
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    bytes[i] = static_cast<GifByteType>(quant->Search((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  }
  return true;
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  GifFileType* gif = GifAt(Arg_GetInt32(args, 0));
  int32_t surface = Arg_GetInt32(args, 1);
  int32_t delay = Arg_GetInt32(args, 2);
  int32_t x = argc >= 5 ? Arg_GetInt32(args, 3) : 0, y = argc >= 5 ? Arg_GetInt32(args, 4) : 0;
  bool quantise = argc < 6 || Arg_GetInt32(args, 5) != 0;
  if (!gif || !GR_Surface_Exists(surface)) return;
  const Surface* s = GR_Surface_Get(surface);
  D3DTexture* t = s ? GR_Texture_GetD3D(s->textureId) : nullptr;
  if (!t) return;
  if (t->format != kSurfaceRGBA8) {
    DebugConsole->Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                         GR_Surface_FormatName(t->format), "surface_rgba8unorm");
    return;
  }
  GR_Batch_Flush();
  uint8_t* read = GR_Texture_ReadPixelsEx(t, 0, 0, t->width, t->height, 0, 0);
  if (!read) {
    RValue_AssignReal(&result, 0);
    return;
  }
  std::unique_ptr<uint8_t, void (*)(void*)> pixels(read, MemoryManager_Free);
  const size_t count = static_cast<size_t>(gif->SWidth) * gif->SHeight;
  std::vector<GifByteType> bytes(count);
  ColorMapObject* map = quantise ? GifMakeMapObject(256, nullptr) : gif->SColorMap;
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> ownMap(quantise ? map : nullptr,
                                                                    GifFreeMapObject);
  if (!map) return;
  if (!FillFrame(gif, reinterpret_cast<const uint32_t*>(read), t->width, t->height, x, y, quantise, map,
                 bytes.data()))
    return;
  SavedImage frame{};
  frame.ImageDesc.Width = gif->SWidth;
  frame.ImageDesc.Height = gif->SHeight;
  frame.ImageDesc.ColorMap = map;
  frame.RasterBits = bytes.data();
  // giflib copies the frame, its map and its bytes, but not its blocks:
  // they go onto the copy.
  SavedImage* saved = GifMakeSavedImage(gif, &frame);
  if (saved && AddFrameBlocks(saved, delay)) RValue_AssignReal(&result, 0);
}

// Writes the screen, every frame with its blocks and the trailer; giflib's
// own whole-file writer would leave the frames to us to free afterwards,
// out of reach once it has closed the file.
void WriteAll(GifFileType* gif) {
  // The encoder keeps its own copy of the screen's map.
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> screen(gif->SColorMap, GifFreeMapObject);
  gif->SColorMap = nullptr;
  if (EGifPutScreenDesc(gif, gif->SWidth, gif->SHeight, gif->SColorResolution, gif->SBackGroundColor,
                        screen.get()) == GIF_ERROR)
    return;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    for (int b = 0; b < frame.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = frame.ExtensionBlocks[b];
      if (block.Function != CONTINUE_EXT_FUNC_CODE) EGifPutExtensionLeader(gif, block.Function);
      EGifPutExtensionBlock(gif, block.ByteCount, block.Bytes);
      if (b + 1 == frame.ExtensionBlockCount ||
          frame.ExtensionBlocks[b + 1].Function != CONTINUE_EXT_FUNC_CODE)
        EGifPutExtensionTrailer(gif);
    }
    const GifImageDesc& d = frame.ImageDesc;
    if (EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) == GIF_ERROR) return;
    for (int row = 0; row < d.Height; ++row)
      if (EGifPutLine(gif, frame.RasterBits + static_cast<size_t>(row) * d.Width, d.Width) == GIF_ERROR)
        return;
  }
}

// Encodes the GIF into its buffer and frees it; the buffer index, or -1.
int32_t Finish(int32_t index) {
  GifFileType* gif = GifAt(index);
  if (!gif) return -1;
  int32_t buffer = BufferOf(gif);
  g_gifs[static_cast<size_t>(index)] = nullptr;
  EGifSetGifVersion(gif, true);
  WriteAll(gif);
  Close(gif);
  return buffer;
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  int32_t buffer = Finish(Arg_GetInt32(args, 0));
  if (buffer < 0) return;
  if (IBuffer* b = Buffer_Get(buffer)) IBuffer_Save(b, Arg_GetString(args, 1), 0, b->usedSize);
  Buffer_Delete(buffer);
  RValue_AssignReal(&result, 0);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, Finish(Arg_GetInt32(args, 0)));
}

}  // namespace

void Gif_Reset() {
  for (GifFileType*& gif : g_gifs) {
    if (!gif) continue;
    Buffer_Delete(BufferOf(gif));
    gif->UserData = reinterpret_cast<void*>(intptr_t{-1});  // no buffer to write to now
    Close(gif);
    gif = nullptr;
  }
  g_gifs.clear();
}

void Gif_RegisterBuiltins() {
  Code_Function_Add("gif_open", F_GifOpen, -1);
  Code_Function_Add("gif_add_surface", F_GifAddSurface, 3);
  Code_Function_Add("gif_save", F_GifSave, 2);
  Code_Function_Add("gif_save_buffer", F_GifSaveBuffer, 1);
}
