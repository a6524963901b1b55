#pragma once
// Texture groups (the TGIN chunk): which texture pages, sprites, fonts and
// tilesets belong together, and whether the pages sit in the data file or in
// external page files that stream in when needed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Load types.
constexpr uint32_t kGroupInDataFile = 0;
constexpr uint32_t kGroupExternalWhole = 1;  // any other value: page by page

struct TextureGroup {
  const char* name = nullptr;
  const char* directory = nullptr;
  const char* extension = nullptr;
  uint32_t loadType = 0;
  uint8_t loaded = 0;
  uint8_t fetched = 0;
  uint8_t failed = 0;
  std::vector<int32_t> textures;  // data-file page numbers, texture ids after the remap
  std::vector<int32_t> sprites, fonts, tilesets;
};

// The chunk's payload at `chunk` (`size` bytes) of the game data image;
// offsets count from the image's first byte. False with a reason for a
// version above 1 or records and lists that run past the chunk or image.
bool TGIN_Load(const uint8_t* image, size_t imageSize, size_t chunk, size_t size, std::string* error);
// After the texture pages exist: page numbers become texture ids, and the
// listed textures learn their group.
void TextureGroup_RemapTextureIds();
void TextureGroup_AssignTextures();
void TextureGroup_Reset();

int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t index);
TextureGroup* TextureGroup_Find(const char* name, int32_t* index);
TextureGroup* TextureGroup_FindByTexture(int32_t textureId);
void TextureGroup_UpdateStatus(int32_t index);
// The GPU objects of a group's textures come and go with the draws: a read
// of the fetched state takes the textures' state first. A group without
// textures keeps the state it was given.
void TextureGroup_RefreshStatus(int32_t index);
// A texture of the group was freed: it is no longer loaded.
void TextureGroup_MarkUnloaded(int32_t index);
// 0 unloaded, 1 loading, 2 loaded, 3 fetched, -1 unknown.
int32_t TextureGroup_GetStatus(int32_t index);
// External page file name of a texture ("" when the id is unknown).
std::string TextureGroup_PageFileName(int32_t textureId);
// The status rows of the debug table, as drawn ("Name", "Status").
// The debug overlay draws them (TextureGroup_DrawDebugInfo).
std::vector<std::pair<std::string, std::string>> TextureGroup_DebugRows();

// texturegroup_set_mode's debug argument asks for the debug overlay's
// texture-group panel shown (1) or hidden (0); the overlay takes the last
// request once a frame (-1: none since the last take).
int32_t TextureGroup_TakePanelRequest();

// The texture and texture-group builtins.
void TextureGroup_RegisterBuiltins();
