#pragma once
// Decoding of stored images (PNG, GIF, JPEG, the runner's own "fioq" page
// format and its bzip2-packed "2zoq" form) into 32-bit pixels: width x height
// pixels of 4 bytes, red, green, blue, alpha, rows from the top.
//
// Pixels returned by ReadGIF, ReadJPEG and ReadQOI, and those handed to a
// decode callback, belong to the caller and are freed with MemoryManager_Free.
// ReadPNG's pixels belong to its one-image cache (see below).
//
// Every decoder treats its input as untrusted: data that ends early, sizes
// that do not add up or images larger than kImageMaxSide on a side give null
// (with -1 sizes where the interface has them) and leave nothing allocated.
#include <cstddef>
#include <cstdint>

// Images larger than this on either side are refused: no texture can hold them.
constexpr int kImageMaxSide = 16384;

// The global texture scale (texture_global_scale): PNG decodes asked to apply
// it halve the image while the scale is above 1.
extern int TextureGlobalScale;

// Decodes into the one cached reader. While a cached image exists it is
// returned again whatever the data, so every use is paired with
// ReadPNG_FreeCache. Main thread only. On failure: null, sizes -1, no cache.
uint8_t* ReadPNG(const void* data, int length, int* width, int* height, bool applyScale);
void ReadPNG_FreeCache();
// First image of a GIF at its place on the logical screen. `scale` is not
// used; with `bleedTransparent` transparent pixels take the average colour of
// their opaque neighbours (alpha stays 0).
uint8_t* ReadGIF(const void* data, int length, int* width, int* height, bool scale, bool bleedTransparent);
uint8_t* ReadJPEG(const void* data, int length, int* width, int* height);
// "fioq" or "2zoq" data.
uint8_t* ReadQOI(const void* data, int length, int* width, int* height);

// Size probes: the image's size without decoding it; false (and -1 sizes for
// PNG) when the data cannot be read.
bool ReadPNG_GetSize(const void* data, int length, int* width, int* height);
bool ReadGIF_GetSize(const void* data, int length, int* width, int* height);
bool ReadJPEG_GetSize(const void* data, int length, int* width, int* height);
bool ReadQOI_GetSize(const void* data, int length, int* width, int* height);

// Called on the worker thread with the pixels (owned by the receiver) and
// their size, or with (null, -1, -1) when the decode failed.
using ImageDecodedCallback = void (*)(uint8_t* pixels, int width, int height, void* user);

// Submit a decode to the job manager, carrying the task token (-1 for none).
// False without doing anything when data, length or callback is missing, or
// when no worker took the job. The caller keeps the data alive until the
// callback has run.
bool ReadPNG_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale);
bool ReadQOI_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale);
bool ReadGIF_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale);
bool ReadJPEG_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                    bool applyScale);

// Box-filters src (oldWidth x oldHeight) down to newWidth x newHeight into
// dst; dst may be src (rows are written behind the rows still to be read).
void Image_DownsampleBox(int newWidth, int newHeight, uint8_t* dst, int oldWidth, int oldHeight,
                         const uint8_t* src);
// Halves the image in place while the global texture scale asks for it and
// both sides are at least 2; updates the sizes.
void Image_ApplyGlobalScale(uint8_t* pixels, int* width, int* height);

// The stored-data dispatch of the texture records: every kind a tag names
// has its decoder here, so stored data of a known kind always decodes (or
// fails on its own damage). Image_GetSize probes without decoding; false when
// the data cannot be read. Image_Decode gives 4-byte RGBA pixels that the
// caller frees with MemoryManager_Free, or null; `allowScale` applies the
// global texture scale (PNG only).
enum class ImageKind { kPNG, kGIF, kQOI, kQOIBzip2, kJPEG, kCount };
bool Image_GetSize(ImageKind kind, const uint8_t* data, size_t size, int* width, int* height);
uint8_t* Image_Decode(ImageKind kind, const uint8_t* data, size_t size, bool allowScale, int* width,
                      int* height);
