#pragma once
// Vector sprite shapes: a dictionary of objects (pre-triangulated shapes and
// bitmaps) and a timeline of frames placing them, read from a sprite entry of
// the data file or a ".kks" file.
//
// Reading is split in two. VectorShapes_Parse checks the whole block (every
// count against the bytes left, every index against the list it indexes,
// mask runs against the mask size) and builds the records without touching
// the GPU; only a block that parses whole reaches a sprite, which then makes
// the gradient and bitmap textures. Damaged data is refused as a unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/pipeline/matrix.h"

struct D3DTexture;

// Shape units are twentieths of a pixel.
constexpr float kVectorUnitScale = 0.05f;
// Palette and direct-pixel bitmaps larger than this on a side are refused:
// no texture could hold them.
constexpr int32_t kVectorMaxBitmapSide = 16384;

struct VectorPoint {
  float x, y;
};

// The fill part (V, E, T, AE, AV) and outline part (V2, T2, BE, BV) of one
// subshape. Indices are kept as 16-bit values.
struct VectorSubshape {
  int32_t word0 = 0;
  int32_t fillStyle = -1;
  int32_t lineStyle = -1;  // word 2: the outline's colour among the group's line words
  std::vector<VectorPoint> v, v2, av, bv;
  std::vector<uint16_t> e, t, t2, ae, be;
};

enum VectorFillKind : int32_t {
  kVectorFillNone = 0,  // a kind the reader does not know: no style
  kVectorFillSolid = 1,
  kVectorFillGradient = 2,
  kVectorFillBitmap = 3,
};

struct VectorGradientStop {
  int32_t ratio;
  uint32_t colour;
};

struct VectorFillStyle {
  int32_t kind = kVectorFillNone;
  uint32_t colour = 0;  // solid
  // Gradient: type 0 linear, 1 radial. Bitmap: bit 0 set = clipped.
  int32_t type = 0;
  // Gradient: index of its page entry in the sprite's list (data version 8
  // on), -1 for its own texture.
  int32_t tpeIndex = -1;
  Matrix44 matrix{};
  std::vector<VectorGradientStop> stops;
  int32_t texture = -1;
  D3DTexture* gpu = nullptr;
  int32_t bitmapObject = -1;  // bitmap: index into the object list, -1 none
};

struct VectorGroup {
  std::vector<VectorSubshape> subshapes;
  std::vector<VectorFillStyle> fills;
  std::vector<uint32_t> lineColours;
};

enum VectorObjectKind : int32_t {
  kVectorObjectShape = 1,
  kVectorObjectBitmap = 2,
};

struct VectorObject {
  int32_t kind = 0;
  int32_t id = 0;
  // Shape.
  int32_t words[4] = {};
  std::vector<VectorGroup> groups;
  // Bitmap.
  int32_t bitmapKind = 0;
  int32_t width = 0, height = 0;
  int32_t tpeIndex = -1;
  int32_t texture = -1;
  D3DTexture* gpu = nullptr;
  // Image data of an older bitmap, inside the block it was read from; only
  // valid while that block lives (until the textures are made).
  const uint8_t* data = nullptr;
  const uint8_t* alpha = nullptr;
  const uint8_t* palette = nullptr;
  int32_t dataSize = 0, alphaSize = 0, paletteSize = 0;
};

struct VectorInstance {
  bool shown = false;
  int32_t object = 0;
  int32_t depth = 0;
  int32_t clipDepth = 0;
  int32_t multiplier[4] = {};  // red, green, blue, alpha in 1/256 units
  int32_t offset[4] = {};
  int32_t edgeOffset[4] = {};  // added to the outer edge of fringes
  float bounds[4] = {};
  Matrix44 matrix{};
};

struct VectorFrame {
  float bounds[4] = {};  // left, right, top, bottom in pixels
  std::vector<VectorInstance> instances;
};

struct VectorShapeData {
  int32_t version = 4;
  // Shared JPEG tables inside the source block.
  const uint8_t* jpegTables = nullptr;
  int32_t jpegTablesSize = 0;
  std::vector<VectorObject> objects;
  // Timeline.
  int32_t timelineWord = 0;
  float bounds[4] = {};  // left, right, top, bottom in pixels
  int32_t maskWidth = 0, maskHeight = 0;
  std::vector<VectorFrame> frames;
  // Mask run streams inside the source block.
  std::vector<const uint8_t*> maskStreams;
  std::vector<int32_t> maskSizes;

  ~VectorShapeData();
  // Frees every texture the records own.
  void FreeTextures();
};

// Parses a block of vector data. `tpeCount` is the size of the TPE list the
// page-entry indices of version 8 data refer to. Null with a reason when the
// block is damaged; nothing of it is kept then.
VectorShapeData* VectorShapes_Parse(const uint8_t* data, size_t size, int32_t tpeCount, std::string* why);

// The gradient's colour at position p (0..255).
uint32_t VectorGradient_Sample(const VectorFillStyle* gradient, int32_t p);
// The pixels of a gradient's own texture (RGBA8): 256 x 1 for type 0,
// 64 x 64 for type 1; false for other types.
bool VectorGradient_Pixels(const VectorFillStyle& gradient, std::vector<uint32_t>* pixels, int32_t* width,
                           int32_t* height);

// Decodes the image of an older bitmap object (kinds 0 to 9) into RGBA8
// pixels owned by the vector; false for kind 10 on and for data that does
// not decode.
bool VectorBitmap_Decode(const VectorObject& bitmap, const uint8_t* jpegTables, int32_t tablesSize,
                         std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
