#pragma once
// The shared part of a skeleton sprite (kind 2): its atlas, the rig data
// read over it, the reader that read it (with its last error) and the
// clipper that drawing makes on first need. Every instance showing the
// sprite poses its own CSkeletonInstance from this data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skelkit/atlas.h"
#include "skelkit/clipper.h"
#include "skelkit/data.h"
#include "skelkit/json_reader.h"

class CSprite;
struct CSkeletonInstance;
struct SpriteSkeletonInfo;
struct TPageEntry;

namespace skelkit {
class BoundsSet;
class Skeleton;
}  // namespace skelkit

// The renderer object of an atlas page: the page shows a texture page entry
// of the sprite, or a texture of its own (owned) or of a sprite frame
// (borrowed, never freed here).
struct AtlasPageTexture {
  TPageEntry* pageEntry = nullptr;
  int32_t textureId = -1;
  int32_t borrowed = 0;
};

// The texture id a page shows: its entry's, else its record's; -1 without a
// record.
int32_t AtlasPage_TextureId(const skelkit::AtlasPage* page);

// A page's image: a page registered with the atlas's request (read on a
// worker), the next row of the data file's pages, or the page's own file.
void AtlasPage_CreateTexture(skelkit::AtlasPage* page, const char* path);
void AtlasPage_DisposeTexture(skelkit::AtlasPage* page);

// A skeleton's atlas: its pages' records (and the textures it owns) go
// before the atlas does.
struct SkeletonAtlasRelease {
  void operator()(skelkit::Atlas* atlas) const;
};
using SkeletonAtlas = std::unique_ptr<skelkit::Atlas, SkeletonAtlasRelease>;
// Reads an atlas text; once it has been read whole, each page in text order
// gets its image (AtlasPage_CreateTexture). Null with the error otherwise.
SkeletonAtlas SkeletonAtlas_Read(const char* text, size_t length, const std::string& directory, void* request,
                                 std::string* error);

class CSkeletonSprite {
 public:
  CSkeletonSprite() = default;
  ~CSkeletonSprite();
  CSkeletonSprite(const CSkeletonSprite&) = delete;
  CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

  // Format versions 0 and 1: one page of the given size. `text` holds the
  // scrambled rig text, then the scrambled atlas text; it is not written.
  // The page shows `entry` when given (versions 0 and 1 store no entry of
  // their own; the sprite's first is taken).
  bool LoadFromData(const uint8_t* text, int32_t jsonLength, int32_t atlasLength, int32_t pageWidth,
                    int32_t pageHeight, TPageEntry* entry = nullptr);
  // Versions 2 and 3: `pageCount` 12-byte page records follow the texts;
  // page i shows the owning sprite's page entry i.
  bool LoadFromDataWithPages(const uint8_t* text, int32_t jsonLength, int32_t atlasLength, int32_t pageCount,
                             CSprite* owner);
  // "<dir>/<name>.json" with "<dir>/<name>.atlas" beside it. A request id
  // below 0 loads at once.
  bool LoadFromFile(const char* path, int32_t requestId);
  bool LoadFiles(const char* name, const char* directory);
  // Reads and parses on job workers; the page images arrive through the
  // image request `requestId`.
  bool LoadFilesAsync(const char* name, const char* directory, int32_t requestId);
  // Main thread, once the request has its pages: each page read becomes a
  // texture of this sprite's. False unless this sprite's atlas was read
  // for that request.
  bool FinishAsyncLoad(int32_t requestId);

  bool IsLoaded() const { return json != nullptr && data != nullptr && atlas != nullptr; }
  int32_t GetAtlasPageCount() const;
  int32_t GetAtlasPageTexture(int32_t n) const;
  // Every page's texture id, in page order.
  std::vector<int32_t> GetAtlasPageTextures() const;
  bool IsPremultiplied() const { return premultiplied; }
  // The names every skin holds for a slot, sorted by byte value, once each.
  std::vector<std::string> GetSlotAttachmentNames(const char* slot) const;
  // Drawing (skeleton_draw.cpp). Colours are colour words, alpha 0..1,
  // angles in degrees; the skeleton is posed unturned and its vertices are
  // turned about (ox, oy) by -angle.
  void DrawSkeleton(skelkit::Skeleton& skeleton, uint32_t colour, float alpha, float angle, float ox,
                    float oy);
  // A posed instance of this sprite, turned about its own place.
  void DrawPosed(CSkeletonInstance& k, uint32_t colour, float alpha, float angle);
  // What the skeleton draws set on the instance they pose: the animation
  // and skin (null: the first animation, the default skin), changing only
  // what differs; for a time, the frame `seconds` into the animation at
  // spriteRate; for a copy of another instance, its animation and skin
  // (null: the default skin) and, once posed, the custom attachments the
  // source shows.
  void ChooseAnimation(CSkeletonInstance& k, const char* animation, const char* skin) const;
  float ChooseTime(CSkeletonInstance& k, const char* animation, const char* skin, float seconds,
                   double spriteRate) const;
  void ChooseCopy(CSkeletonInstance& copy, const char* animation, const char* skin) const;
  void ShowAttachmentsOf(CSkeletonInstance& copy, const CSkeletonInstance& source) const;

  // Bones and slots as data structures (skeleton_maps.cpp): names in data
  // order appended to a ds_list; one new slot map a slot.
  void ListAnimations(int32_t list) const;
  void ListSkins(int32_t list) const;
  void ListBones(int32_t list) const;
  void ListSlots(int32_t list) const;
  void ListSlotMaps(int32_t list) const;
  // The pages, and the rig when it is read, as sprite_get_info shows them.
  void Describe(SpriteSkeletonInfo* out) const;
  // The kit's last error text for this sprite ("" when none).
  const char* LastError() const;

  std::unique_ptr<skelkit::SkeletonJson> json;
  std::unique_ptr<skelkit::SkeletonData> data;
  SkeletonAtlas atlas;
  std::unique_ptr<skelkit::Clipper> clipper;
  bool premultiplied = false;
  std::string error;  // why the last load failed, when the reader did not say

 private:
  void Clear();
  bool BuildScrambled(const uint8_t* text, int32_t jsonLength, int32_t atlasLength);
  bool Build(const char* jsonText, size_t jsonLength, const char* atlasText, size_t atlasLength,
             const std::string& directory);
};

// The slots of the posed instance under a point, topmost first, appended to
// a ds_list (skeleton_collision.cpp).
void Skeleton_ListSlotsAt(const CSkeletonInstance& k, float px, float py, int32_t list);

// Outlines the box and every polygon in the draw colour.
void SkeletonBounds_Draw(const skelkit::BoundsSet& bounds);
void SkeletonBounds_DrawLine(float x1, float y1, float x2, float y2);
// The shared scratch buffer of world vertices, room for `count` pairs at
// least; it only grows.
float* SkeletonWorldVertices_Reserve(int32_t count);

// Source and destination blend factors (the runner's numbers) of a slot's
// blend mode, premultiplied or not.
void SkeletonDraw_BlendFactors(skelkit::BlendMode mode, bool premultiplied, int32_t* src, int32_t* dest);
// A vertex colour word: each byte the low 8 bits of int (product x 255)
// of the skeleton's, slot's, attachment's and draw colour's components
// (the draw alpha for the alpha byte).
uint32_t SkeletonDraw_VertexColour(const skelkit::Color& skeleton, const skelkit::Color& slot,
                                   const skelkit::Color& attachment, uint32_t colour, float alpha);

// A type-2 block of the sprite chunk, from the skeleton version word on,
// inside [at, end) of the image: checked, then loaded into the sprite's
// skeleton record. False, with the sprite left without one, when it cannot.
bool SkeletonSprite_LoadBlock(CSprite* sprite, const uint8_t* image, size_t at, size_t end,
                              std::string* error);
