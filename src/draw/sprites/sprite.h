#pragma once
// The sprite record: frames of one size with an origin, a bounding box,
// collision masks and drawing. Frames live on texture pages (entries inside
// the game data image, shared) or on textures the sprite made itself from its
// frame bitmaps (entries the record owns).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/sprites/nine_slice.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/bitmap32.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/matrix.h"

class CInstance;
class CSkeletonSprite;
class CSprite;
struct KKObjectBase;
struct ImageLoadRequest;
struct PlacedMask;
struct VectorShapeData;
struct VectorObject;
struct VectorInstance;

// A skeleton sprite as sprite_get_info reports it: the texture of each atlas
// page and, once its rig is read, the rig's animations, skins, bones and
// slots in rig order.
struct SpriteSkeletonInfo {
  struct Bone {
    std::string name;
    bool hasParent = false;  // false for a root
    std::string parent;
    int32_t index = 0;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // What the bone takes of its parent: 0 everything, bit 0 set without
    // the angle, bit 1 set without the scale.
    int32_t transformMode = 0;
  };
  struct Slot {
    std::string name;
    int32_t index = 0;
    std::string bone;        // "(none)" when the slot has no bone
    std::string attachment;  // shown in the setup pose; empty for none
    float red = 1, green = 1, blue = 1, alpha = 1;
    int32_t blendMode = 0;  // normal, additive, multiply, screen
    bool hasDark = false;
    float darkRed = 0, darkGreen = 0, darkBlue = 0, darkAlpha = 1;
    std::vector<std::string> attachments;  // every skin's names for the slot
  };
  std::vector<int32_t> pageTextures;
  bool premultiplied = false;
  bool hasRig = false;
  std::vector<std::string> animations, skins;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
};

// What sprites ask of skeleton sprites, which stand above them: the skeleton
// module reads, frees and describes them, the world draws them for the
// instance they are drawn as. The start-up step "skeleton sprites"
// (SkeletonSprites_Install) fills these; empty until then.
struct SpriteSkeletonHooks {
  // Loads a type-2 block of the sprite chunk (from the skeleton version word
  // on, ending at `end` at the latest) into sprite->skeleton; false with the
  // reason when it cannot.
  bool (*loadBlock)(CSprite* sprite, const uint8_t* image, size_t at, size_t end,
                    std::string* error) = nullptr;
  // A ".json" skeleton file with its atlas: on success the sprite is a
  // skeleton sprite sized by its setup pose.
  bool (*loadFile)(CSprite* sprite, const char* path) = nullptr;
  void (*destroy)(CSkeletonSprite* skeleton) = nullptr;
  // sprite_add_ext of a ".json" file: starts loading it through the image
  // request `request`, whose skeleton part exists; false when it cannot.
  bool (*loadFileAsync)(int32_t request, const char* path) = nullptr;
  // The request's page states 2 (read the page files) and 4 (decode them),
  // run by the texture-load manager on the main thread.
  void (*readPages)(ImageLoadRequest* request) = nullptr;
  void (*decodePages)(ImageLoadRequest* request) = nullptr;
  // A finished request: its pages become textures and its skeleton the
  // sprite's; false when the skeleton is not complete.
  bool (*finishRequest)(CSprite* sprite, ImageLoadRequest* request) = nullptr;
  // Draws a skeleton sprite: through the instance's skeleton when one is
  // given (it is the drawing instance meanwhile), else through the drawing
  // instance's or the default pose. `wrap`: the frame is wrapped into the
  // animation's length first.
  void (*draw)(CSprite* sprite, CInstance* instance, float frame, bool wrap, float x, float y, float xscale,
               float yscale, float angle, uint32_t colour, float alpha) = nullptr;
  // What sprite_get_info shows of a sprite's skeleton.
  void (*describe)(const CSkeletonSprite* skeleton, SpriteSkeletonInfo* out) = nullptr;
  // The texture id of each atlas page, -1 for a page without one.
  std::vector<int32_t> (*pageTextures)(const CSkeletonSprite* skeleton) = nullptr;
};
SpriteSkeletonHooks& Sprite_SkeletonHooks();

// A sprite's own sequence as sprite_get_info reports it: its playback, the
// messages of its message keyframes (in order) and the keyframes of its
// sprite-frames track. A missing list is undefined to scripts.
struct SpriteSequenceInfo {
  struct Message {
    float frame = 0;
    std::string text;
  };
  struct Frame {
    float frame = 0, duration = 0;
    int32_t imageIndex = -1;
  };
  float speed = 1;
  int32_t speedType = -1;
  bool hasMessages = false, hasFrames = false;
  std::vector<Message> messages;
  std::vector<Frame> frames;
};

// What a sprite asks of its own sequence, given with the sequence by the
// sequence module that reads it.
struct SpriteSequenceOps {
  // What sprite_get_info shows of the sequence; false when it is none.
  bool (*describe)(const KKObjectBase* sequence, SpriteSequenceInfo* out);
  // sprite_set_speed reaches the sequence too.
  void (*setPlayback)(KKObjectBase* sequence, float speed, int32_t speedType);
};

// Where and how an instance shows its sprite.
struct SpritePlacement {
  float imageIndex, x, y, xscale, yscale, angle;
  uint32_t blend;
  float alpha;
};

// Sprite kinds.
constexpr int32_t SPRITE_TYPE_BITMAP = 0;
constexpr int32_t SPRITE_TYPE_VECTOR = 1;
constexpr int32_t SPRITE_TYPE_SKELETON = 2;

// Frame count of skeleton sprites.
constexpr int32_t kSkeletonFrameCount = 2147483647;

// Bytes of one collision mask: rows of whole bytes, the leftmost pixel in the
// most significant bit.
inline int32_t Mask_RowBytes(int32_t width) {
  // Widths come from data files: the sum must not overflow near INT32_MAX.
  return static_cast<int32_t>((int64_t{width} + 7) / 8);
}
inline int64_t Mask_Bytes(int32_t width, int32_t height) {
  return int64_t{height} * Mask_RowBytes(width);
}

// Frame index wrapped into [0, count).
inline int32_t Sprite_WrapFrame(int32_t frame, int32_t count) {
  if (count <= 0) return 0;
  int32_t f = frame % count;
  return f < 0 ? f + count : f;
}

struct SpriteMask {
  std::vector<uint8_t> bits;
};

class CSprite {
 public:
  CSprite() = default;
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Back to the fresh state; playback settings, the from-data-file flag and
  // separate masks stay.
  void Free();
  void FreeMasks();
  void FreeOwnTextures();

  // Fills the record from one entry of the sprite chunk. `majorVersion` is
  // the data file header's. False with a reason for an entry whose fields,
  // frame list or masks run past the image.
  bool LoadFromData(const uint8_t* image, size_t imageSize, size_t entry, int32_t majorVersion,
                    const char** why);

  // A deep copy of a bitmap sprite (any other kind leaves this untouched).
  void Assign(const CSprite& source);
  // Replaces every frame by one made from captured pixels.
  void CreateFromBitmap(TBitmap* bitmap, bool collisionPrecise, bool transparent, bool smooth, bool preload,
                        int32_t originX, int32_t originY, bool keepAlpha);
  // Appends the source's frames (sprite_merge). Only frames held as bitmaps
  // (or read back from textures) are merged so far.
  void AddFromSprite(const CSprite& source);
  // Appends the source's frames as texture copies and page entries scaled
  // to this sprite's size (frames held only on textures).
  void AddTextureFrames(
      const CSprite& source,
      const char* copyError = "CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n");
  void OwnTPEs();
  // Appends one frame made from captured pixels, resized to the sprite.
  void AddFrameFromBitmap(TBitmap* bitmap, bool removeBack, bool smoothEdges, bool keepAlpha);
  // Each frame's alpha from the luminance of the source's frame (wrapped).
  void SetAlphaFromSprite(const CSprite& source);
  // Left, top, right, bottom of a frame's content; zeros outside the frames.
  OpaqueBounds GetFrameBounds(int32_t frame) const;
  // A new copy of a frame bitmap, or null.
  TBitmap* GetFrameBitmap(int32_t frame) const;
  void CreateTexturesFromBitmaps();
  void CreateTPEsFromBitmaps();

  // Loading from image files (sprite_files.cpp). Pixels are 32-bit RGBA rows.
  // Cuts a horizontal strip into `frames` frames (1 when <= 0) of
  // width / frames columns; a loader without an image leaves no frames.
  void LoadStrip(const IBitmapLoader& loader, bool removeBack, bool smoothEdges, int32_t frames,
                 bool keepAlpha);
  bool LoadFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise,
                      bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Decodes encoded image bytes (GIF, PNG, JPEG) into the strip; false for
  // other data or a failed decode.
  bool LoadFromImageData(const uint8_t* data, int32_t size, int32_t frames, bool precise, bool removeBack,
                         bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadFromPNGData(const uint8_t* data, int32_t size, int32_t frames, bool precise, bool removeBack,
                       bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadFromGIFData(const uint8_t* data, int32_t size, int32_t frames, bool precise, bool removeBack,
                       bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadFromJPEGData(const uint8_t* data, int32_t size, int32_t frames, bool precise, bool removeBack,
                        bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Loads decoded pixels owned by the caller's decoder and frees them.
  bool LoadFromDecoded(uint8_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise, bool removeBack,
                       bool smoothEdges, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // The setup pose's size (of the default skin, else the first skin that
  // shows something); false when no skin shows anything (skeleton.cpp).
  static bool GetSkeletonSize(const CSkeletonSprite* skeleton, int32_t* width, int32_t* height);
  bool LoadFromFile(const char* path, int32_t frames, bool precise, bool removeBack, bool smoothEdges,
                    bool replaceFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Queues an image request for the file and starts its read; always true.
  bool LoadFromFileAsync(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch,
                         bool inBundle);
  // The main-thread end of an asynchronous image request.
  bool FinishImageRequest(struct ImageLoadRequest* request);

  // Frame bitmaps read back from the frame textures; false at the first
  // frame that cannot be read (the frames read so far stay).
  bool ReadBackFrames();
  // A TPE (as an address), an own texture id, or -1.
  int64_t GetFrameTexture(int32_t frame) const;
  TPageEntry* FrameTPE(int32_t frame) const;
  int32_t FrameOwnTexture(int32_t frame) const;
  void ComputeCullRadius();

  // Boxes and masks.
  void ComputeBoundingBox();
  void SetBoundingBox(const float rect[4]);
  void SetBoundingBoxMode(int32_t mode);
  // The back end of sprite_collision_mask; rect is left, top, right, bottom
  // and the tolerance sits in the alpha byte (tolerance << 24).
  void SetCollisionMask(bool separate, int32_t mode, const float rect[4], int32_t kind, uint32_t tolerance);
  // Kind 0 precise, 2 ellipse, 3 diamond, other kinds clear.
  void BuildFrameMask(const uint8_t* accumulate, uint8_t* mask, const CBitmap32* bitmap, int32_t kind) const;
  void BuildMasksFromAlpha();
  // Run streams: top bit the pixel, low seven bits plus one the run length.
  // False (and no masks) when a stream would pass the end of its mask.
  bool LoadMasksFromRuns(const uint8_t* const* streams, const int32_t* sizes, int32_t count);
  // Relative to the instance position: left, top, right, bottom.
  void GetScaledBBox(float out[4], float xscale, float yscale) const;
  const uint8_t* GetMaskData(int32_t frame) const;
  bool TestMaskPixel(int32_t x, int32_t y, const uint8_t* mask) const;

  // Per-pixel tests (sprite_collision.cpp), after the callers' box test.
  // `at` places this sprite's frame: the instance's box, position, scales
  // and angle. Each stops at the first sample that hits.
  bool CollideSpritesWholePixel(const PlacedMask& at, const CSprite* other, const PlacedMask& otherAt) const;
  bool CollideSpritesCentred(const PlacedMask& at, const CSprite* other, const PlacedMask& otherAt) const;
  bool CollidePoint(const PlacedMask& at, float px, float py) const;
  // rect and ellipseBox: left, top, right, bottom.
  bool CollideRectangle(const PlacedMask& at, const float rect[4]) const;
  bool CollideEllipse(const PlacedMask& at, const float ellipseBox[4]) const;
  bool CollideLine(const PlacedMask& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  // Tiles: the tile's corners in the room and in the tileset's frame-0
  // mask (top-left, top-right, bottom-right, bottom-left); a null mask is
  // solid. Mask rows hold (width + 7) / 8 bytes.
  bool CollideTile(const PlacedMask& at, const float tileQuad[8], const float tileMaskQuad[8],
                   const uint8_t* tileMask, int32_t tileMaskWidth) const;
  static bool TileCollideRectangle(const uint8_t* tileMask, const float tileQuad[8],
                                   const float tileMaskQuad[8], float left, float top, float right,
                                   float bottom, int32_t maskWidth);
  static bool TileCollideEllipse(const uint8_t* tileMask, const float tileQuad[8],
                                 const float tileMaskQuad[8], float left, float top, float right,
                                 float bottom, int32_t maskWidth);
  static bool TileCollideLine(const uint8_t* tileMask, const float tileQuad[8], const float tileMaskQuad[8],
                              float x1, float y1, float x2, float y2, int32_t maskWidth);

  // Vector shapes (vector_sprite.cpp). False, with the sprite unchanged,
  // for missing or damaged data.
  bool LoadVectorShapes(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin);
  // A ".kks" file from the save area or the game's files; on success the
  // sprite becomes a vector sprite.
  bool LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin);
  // The texture of an older bitmap object; a failed decode leaves none.
  void CreateBitmapFill(VectorObject* bitmap, const uint8_t* jpegTables, int32_t tablesSize);
  void FreeVectorData();

  // Vector drawing (vector_draw.cpp): one timeline frame, placed as the
  // bitmap draws place a frame.
  void DrawVector(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
  void DrawVectorInstance(const VectorInstance& instance, const Matrix44& spriteMatrix,
                          const Matrix44& gradientUnit, const int32_t colour[4], const int32_t fringe[4],
                          bool antiAlias);
  void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float left, float top,
                       float width, float height, uint32_t colour, float alpha);

  // Drawing. Angles in degrees, colours 24-bit, alpha 0..1.
  void Draw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
            float alpha);
  // An instance's draw of the sprite, in the instance's terms: the image
  // index truncated and wrapped, place, scales, angle, blend and alpha; a
  // skeleton sprite draws through `owner`, the drawing instance.
  void DrawPlaced(const SpritePlacement& at, CInstance* owner);
  // The same unscaled, white and unrotated.
  void DrawPlacedSimple(float imageIndex, float x, float y, CInstance* owner);
  void DrawSimple(float subimage, float x, float y);
  void DrawStretched(int32_t subimage, float x, float y, float w, float h, uint32_t colour, float alpha);
  void DrawPart(int32_t subimage, float left, float top, float width, float height, float x, float y,
                float xscale, float yscale, uint32_t colour, float alpha);
  void DrawGeneral(int32_t subimage, float left, float top, float width, float height, float x, float y,
                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                   uint32_t c4, float alpha);
  void DrawPos(int32_t subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
               float y4, uint32_t colour, float alpha);
  void DrawTiled(int32_t subimage, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                 float left, float top, float width, float height, uint32_t colour, float alpha);
  // Attaches n (or none). Without the collector the previous record is
  // deleted; with it the proxy in the keep-alive container marks n.
  void SetNineSlice(CNineSliceData* n);
  bool NineSliceOn() const { return nineSlice != nullptr && nineSlice->enabled; }

  // Runtime masks (owned when masksBuilt).
  std::vector<SpriteMask> runtimeMasks;
  std::vector<std::unique_ptr<CBitmap32>> bitmaps;
  std::vector<int32_t> ownTextures;
  // Frame entries: into the game data image (shared) or owned by the record.
  std::vector<TPageEntry*> tpes;
  bool hasTPEList = false;
  const uint8_t* storedMasks = nullptr;
  const char* name = nullptr;
  // The sprite's own sequence; only its presence matters to drawing. Its
  // offset in the data image (0: none) until the sequence module reads it.
  bool hasSequence = false;
  uint32_t sequenceOffset = 0;
  // That sequence once read (held by the keep-alive container), or null,
  // and what the sprite asks of it (given with it).
  KKObjectBase* sequence = nullptr;
  const SpriteSequenceOps* sequenceOps = nullptr;
  // Owned without the collector; with it, gcProxy keeps it alive.
  CNineSliceData* nineSlice = nullptr;
  Sprite_GCProxy* gcProxy = nullptr;
  // The objects and timeline of a vector sprite, or null.
  VectorShapeData* vectorData = nullptr;
  // A skeleton sprite's atlas and rig (owned), or null.
  CSkeletonSprite* skeleton = nullptr;

  int32_t bboxMode = 0;
  float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  int32_t frameCount = 0;
  int32_t width = 1, height = 1;
  int32_t originX = 0, originY = 0;
  int32_t cullRadius = 0;
  int32_t tpeCount = 0;
  int32_t spriteIndex = 0;
  int32_t storedMaskCount = 0;
  float playbackSpeed = 30;
  int32_t playbackSpeedType = 0;
  int32_t type = SPRITE_TYPE_BITMAP;
  bool fromDataFile = false;
  int32_t collisionKind = 1;
  bool masksBuilt = false;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool separateMasks = true;
  bool ownsTPEs = false;

 private:
  void FreeOwnedTPEs();
  void RebuildFromBitmaps();
  bool SkipFrame(float subimage) const { return frameCount <= 0 || (hasSequence && subimage < 0); }
};

// Sphere against the view frustum, the centre through the world matrix.
bool Sprite_IsSphereVisible(const float* centre, float radius);

// Frame pixels read back from the frame's texture page, or null.
CBitmap32* GenerateBitmapDataForFrame(const CSprite* sprite, int32_t frame);
