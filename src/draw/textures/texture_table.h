#pragma once
// The texture table: every texture the runner draws with has an id, its
// index here. Slots are never removed, only marked free and reused; the
// table owns the GPU records of its entries, except borrowed ones (the
// placeholder or fallback drawn while a texture loads).
#include <cstddef>
#include <cstdint>

#include "gfx/images/texture_page.h"

class CBitmap32;
struct D3DTexture;

struct TextureEntry {
  D3DTexture* texture;    // null while the texture is not in memory
  int16_t width, height;  // logical size: what draws of the whole texture use
  float texelWidth;       // 1 / allocated width
  float texelHeight;      // 1 / allocated height
  int16_t allocatedWidth, allocatedHeight;
  int32_t mipSetting;    // from the data file (0 none)
  int32_t dataFilePage;  // TXTR page number; -1 for textures made at run time
  int32_t groupPage;     // page number inside its texture group
  int32_t groupIndex;    // -1 for none
  int32_t loadFailed;    // -1 after its page could not be read or decoded
  uint8_t inUse;
  uint8_t borrowed;     // `texture` belongs to another entry
  uint8_t engineGroup;  // in a "__KK__" group: always loads on demand
};

// The display's start and end as the table sees them (the runner's start-up
// and shutdown call them around the display's own): the table is emptied
// and the display's white record takes an entry; at the end the entry lets
// go of the record, which the display frees itself.
void GR_Texture_DisplayStarted();
void GR_Texture_DisplayFinishing();

int GR_Texture_Count();
TextureEntry* GR_Texture_Lookup(int id);  // in range and in use; no loading
int GR_Texture_AllocSlot();

int GR_Texture_Create(int width, int height, const void* data, size_t size, int format);
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
int GR_Texture_CreateSurface(int width, int height, bool renderTarget, uint32_t extraFlags, int format);
int GR_Texture_CreateFromImageData(const void* data, size_t size);
int GR_Texture_CreateFromPage(const void* data, size_t size, bool scalable);
int GR_Texture_AddD3D(D3DTexture* texture, int width, int height);
int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha);
D3DTexture* GR_Texture_CreateEmbedded(int n);

bool GR_Texture_Prepare(int id, bool acceptNotReady, bool force, bool synchronous, bool viaGroup);
TextureEntry* GR_Texture_Get(int id, bool acceptNotReady, bool force, bool synchronous, bool viaGroup);
D3DTexture* GR_Texture_GetD3D(int id);
void GR_Texture_Preload(int id);
void GR_Texture_Touch(int id);
float GR_Texture_GetUVWidth(int64_t handle);
float GR_Texture_GetUVHeight(int64_t handle);
void GR_Texture_UpdateGroupStatus(int id);

void GR_Texture_Free(int id);
void GR_Texture_FreeAll();
void GR_Texture_FreeTable();

// texture_set_stage: binds a texture value (a texture id or a page-entry
// handle) at the stage, after flushing the batch.
void Shader_SetTextureStage(int stage, int64_t textureValue);
// texture_set_stage and the texel-size builtins.
void TextureStage_RegisterBuiltins();
