#pragma once
// The texture table: every texture the runner draws with has an id, its
// index here. Slots are never removed, only marked free and reused; the
// table owns the GPU records of its entries, except borrowed ones (the
// placeholder or fallback drawn while a texture loads).
#include <cstddef>
#include <cstdint>

#include "gfx/texture_page.h"

class CBitmap32;
struct D3DTexture;

struct TextureEntry {
  D3DTexture* texture;     // null while the texture is not in memory
  int16_t width, height;   // logical size: what draws of the whole texture use
  float texelWidth;        // 1 / allocated width
  float texelHeight;       // 1 / allocated height
  int16_t allocatedWidth, allocatedHeight;
  int32_t mipSetting;      // from the data file (0 none)
  int32_t dataFilePage;    // TXTR page number; -1 for textures made at run time
  int32_t groupPage;       // page number inside its texture group
  int32_t groupIndex;      // -1 for none
  int32_t loadFailed;      // -1 after its page could not be read or decoded
  uint8_t inUse;
  uint8_t borrowed;        // `texture` belongs to another entry
  uint8_t engineGroup;     // in a "__KK__" group: always loads on demand
};

// What the table asks of the texture streaming it does not own. Each hook
// stays empty until that subsystem registers it; without a loader nothing is
// started and a texture without a GPU record is simply not ready.
struct TextureLoadHooks {
  // The loader's load-on-demand flag (off in explicit mode).
  bool (*load_on_demand)() = nullptr;
  // Starts loading the texture (or, viaGroup, its group); runs it at once
  // when synchronous. True when the texture counts as ready whatever its
  // record (its group is marked loaded).
  bool (*start_load)(int id, bool viaGroup, bool synchronous) = nullptr;
  // The placeholder sprite's first-frame texture id, or -1.
  int (*placeholder_texture)() = nullptr;
  // The group's loaded mark is cleared; its status is updated.
  void (*group_unloaded)(int groupIndex) = nullptr;
  void (*update_group_status)(int groupIndex) = nullptr;
  // Surfaces forget their records when every texture is freed.
  void (*forget_surfaces)() = nullptr;
  // Render-target creation asks for depth while surfaces want it.
  bool (*surface_depth_enabled)() = nullptr;
};
void GR_Texture_SetLoadHooks(const TextureLoadHooks& hooks);
// The hooks as set, for a subsystem that fills in only its own.
const TextureLoadHooks& GR_Texture_GetLoadHooks();
// Connects the table to the display (the white texture's entry, the table
// emptied at start-up) and to the records (stored data that is never freed).
void GR_Texture_Init();
// The game data image: stored data inside it belongs to the file.
void GR_Texture_SetGameDataImage(const uint8_t* start, size_t size);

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
