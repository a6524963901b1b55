#pragma once
// GPU texture records: the GPU side of a texture. A record keeps what is
// needed to make its GPU objects (a CPU pixel copy, or stored image data, or
// nothing for a render target); the objects are made on first use (bind,
// read, write, render-target apply, GR_D3D_PrepareTexture) and released by a
// flush, which keeps the pixels and stored data so the next use makes them
// again. The texture table owns the records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/images/image_decode.h"
#include "platform/gpu/types.h"

struct RValue;

// Surface formats (the numbers scripts use).
enum SurfaceFormat : int {
  kSurfaceBC1 = 1,
  kSurfaceBC2 = 3,
  kSurfaceBC3 = 5,
  kSurfaceRGBA8 = 6,
  kSurfaceR16F = 9,
  kSurfaceR32F = 10,
  kSurfaceRGBA4 = 11,
  kSurfaceR8 = 12,
  kSurfaceRG8 = 13,
  kSurfaceRGBA16F = 14,
  kSurfaceRGBA32F = 15,
};

// Record flags.
enum D3DTextureFlags : uint32_t {
  kTexNoScale = 0x2,  // do not apply the texture scale when decoding
  kTexMipsWanted = 0x10,
  kTexUnpacked = 0x80,   // GPU objects made and not released since
  kTexKeep = 0x100,      // kept when all textures are flushed
  kTexHasDepth = 0x200,  // render target with a depth buffer
  kTexFailed = 0x400,    // too large for the device: never made, drawn as nothing
};

// Creation flags of GR_D3D_NewTexture.
enum D3DTextureCreateFlags : uint32_t {
  kNewRenderTarget = 0x2,
  kNewWithDepth = 0x4,
  kNewMips = 0x20,
  kNewKeep = 0x40,
};

// Flags of the GPU objects.
enum D3DObjectFlags : uint32_t {
  kObjResolvePending = 0x1,
  kObjHasTwin = 0x2,
  kObjMayHaveMips = 0x4,
  kObjMipsGenerated = 0x8,
};

struct D3DTextureObjects {
  gpu::TextureDesc desc;
  gpu::TextureHandle texture;
  gpu::ShaderResourceViewHandle view;
  gpu::TextureHandle twin;  // multisampled, collects drawing
  gpu::RenderTargetViewHandle target_view;
  gpu::TextureHandle depth;
  gpu::DepthStencilViewHandle depth_view;
  uint32_t flags = 0;
};

struct D3DTexture {
  D3DTexture(int width, int height, int mipLimit);
  ~D3DTexture();
  D3DTexture(const D3DTexture&) = delete;
  D3DTexture& operator=(const D3DTexture&) = delete;

  int format = kSurfaceRGBA8;
  int width = 0, height = 0;
  int mipLimit = 0;  // 0 no limit; n > 0 caps the chain at n + 1 levels
  int textureId = -1;
  uint32_t flags = 0;
  D3DTextureObjects* objects = nullptr;
  uint8_t* pixels = nullptr;  // CPU copy (width x height x bytes per pixel), or null
  // Stored image data, kept for the record's life; freed with it unless the
  // texture hooks call it permanent.
  const uint8_t* storedData = nullptr;
  size_t storedSize = 0;
  D3DTexture* next = nullptr;  // the global list of records
};

struct TextureInfo {
  int width, height, bitsPerPixel, unused, format;
};

// The kind of stored data by its first bytes; false for "RAW " and unknown tags.
bool GR_D3D_ImageKindOf(const uint8_t* data, size_t size, ImageKind* kind);

gpu::Format GR_D3D_FormatToGpu(int surfaceFormat);
// The DXGI number of a surface format (0 unknown).
int GR_D3D_FormatToDXGI(int surfaceFormat);
int Surface_FormatPixelSize(int surfaceFormat);
bool GR_Surface_FormatSupported(int surfaceFormat);

void GR_D3D_SetMaxTextureSize(int size);
int GR_D3D_GetMaxTextureSize();

D3DTexture* GR_D3D_NewTexture(int width, int height, int mipLimit, uint32_t createFlags, int format);
D3DTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, size_t size, int width, int height,
                                           TextureInfo* info, int format);
// Keeps the data pointer (not copied); null for an unknown tag.
D3DTexture* GR_D3D_CreateTextureFromData(const void* data, size_t size, TextureInfo* info, int ignored,
                                         bool scalable);

void SetupD3DTexture(D3DTexture* texture, int mipMode, const uint8_t* pixels, int width, int height);
void GR_D3D_EnsureTexture(D3DTexture* texture, bool resolve, int mipMode, const uint8_t* pixels = nullptr,
                          int width = 0, int height = 0);
void GR_D3D_PrepareTexture(D3DTexture* texture);
void GR_D3D_PrepareTextureFromPixels(D3DTexture* texture, const uint8_t* pixels, int width, int height);

namespace Graphics {
bool CopySurface(D3DTexture* texture, int ignored, int width, int height, const void* data, size_t size,
                 int format);
}
bool GR_D3D_UpdateTextureRect(D3DTexture* texture, int x, int y, int width, int height);
// A new block of width x height pixels (MemoryManager_Free it), or null.
uint8_t* GR_Texture_ReadPixels(D3DTexture* texture, int x, int y, int width, int height);
// The whole depth buffer of a render target, 0 (near) to 1 (as cleared),
// rows from the top; false when it has none or it is multisampled.
bool GR_Texture_ReadDepth(D3DTexture* texture, std::vector<float>* depth);
uint8_t* GR_Texture_ReadPixelsEx(D3DTexture* texture, int x, int y, int width, int height, int, int);
// Converts one read-back pixel of a surface format into a script value;
// false for a format that has no conversion.
bool GR_Surface_PixelToValue(int format, const uint8_t* pixel, RValue* out);
void GR_Texture_WritePixels(const void* pixels, D3DTexture* texture, int x, int y, int width, int height);
void GR_Surface_CopyPart(D3DTexture* dest, int x, int y, D3DTexture* source, int sx, int sy, int width,
                         int height);

void GR_D3D_ReleaseTextureObjects(D3DTexture* texture);
void GR_D3D_UnloadTexture(D3DTexture* texture);
void GR_D3D_FlushAllTextures(bool all);
void GR_D3D_FreeTexture(D3DTexture* texture);
D3DTexture* GR_D3D_TextureList();

void GR_D3D_SetTexture(int stage, D3DTexture* texture);
void GR_D3D_BindTexture(int stage, D3DTexture* texture, bool force);
void GR_D3D_ResetStageTextures();

// The render-target stack under surfaces: 9 levels of four colour records
// and a depth record.
constexpr int kRenderTargetLevels = 9;
bool GR_D3D_PushRenderTargets();
bool GR_D3D_PopRenderTargets();
bool GR_D3D_SetRenderTarget(int slot, D3DTexture* texture);
D3DTexture* GR_D3D_GetRenderTarget(int slot);
int GR_D3D_RenderTargetLevel();
void GR_D3D_ApplyRenderTargets();
// The size of the first bound colour target, else the window's.
void GR_D3D_RenderTargetSize(int* width, int* height);

void GR_D3D_CreateEmptyStageTexture();
void GR_D3D_CreateScreenTexture();
void GR_D3D_RecreateScreenTexture();
void GR_D3D_FreeSpecialTextures();
void GR_D3D_RecreateSpecialTextures();
D3DTexture* GR_D3D_ScreenTexture();
// At a frame's start: the screen is the window's own framebuffer from here
// on when that holds all the screen keeps (its size, RGBA8, depth, pixels
// that outlast a present: an off-screen window's), no multisampled twin is
// asked for, and the last present's copy was a plain one, so the present has
// nothing to copy; otherwise the screen is its own texture again, holding
// what the window holds.
void GR_D3D_ChooseScreenTarget();
bool GR_D3D_ScreenIsWindow();
// The screen names its own texture again; keepPixels copies the window's
// pixels into it first.
void GR_D3D_ReturnScreenTexture(bool keepPixels);
// Whether the present's copy of the screen was a plain one: the next frame's
// choice of where to draw the screen.
void GR_D3D_NotePresentCopy(bool plain);
D3DTexture* GR_D3D_EmptyStageTexture();

// The application surface drawn straight into the window. Where it lives:
// its own storage; the window, while its frame draws into it; the window,
// parked after a copy that would have changed no pixel was left out.
enum class AppSurfaceWhere { kOwn, kDrawing, kParked };
// At the frame's setting of the surface as its target: the surface's draws
// go into the window from here, where the window is the screen, the two
// match in size, format and depth and no read of the surface came lately;
// `under` is the colour the window is cleared to under the copy. False
// leaves the surface its own storage.
bool GR_D3D_AppSurfaceToWindow(D3DTexture* surface, uint32_t under);
// At the copy's place: `unchanged` when the copy would have changed no
// pixel, which parks the surface; otherwise it takes its pixels back and the
// copy is made.
void GR_D3D_AppSurfaceCopied(bool unchanged);
// Gives the surface its own pixels back now (one copy from the window).
void GR_D3D_AppSurfaceToOwn();
AppSurfaceWhere GR_D3D_AppSurfaceWhere();
// The mode's switch (on by default), the frames that began in the window
// and those whose copy was left out.
void GR_D3D_SetWindowDirect(bool on);
struct WindowDirectCounts {
  int started = 0, copies_left_out = 0;
};
WindowDirectCounts GR_D3D_WindowDirectCounts();

// Texture swaps counted for the debug overlay.
int GR_D3D_TextureSwaps();
// The game data image: stored data inside it belongs to the file and is
// never freed with its record (nor are the engine's own images).
void GR_Texture_SetGameDataImage(const uint8_t* start, size_t size);
// texture_debug_messages: from level 1 a line for each texture of a group
// whose GPU objects are made ("unpacked") or let go ("flushed"), from level
// 2 for the others too. The texture groups name the group of each texture id
// (null for none) once their lists are known.
void GR_D3D_SetTextureDebugLevel(int level);
int GR_D3D_TextureDebugLevel();
void GR_D3D_SetTextureGroupNames(std::vector<const char*> namesById);
