#pragma once
// The graphics code's own 32-bit bitmap: sprite frames, collision masks,
// backgrounds and texture creation.
//
// Words are stored row by row from row 0; their bytes are the channels in the
// order of the image they came from (red, green, blue, alpha for decoded
// images). Alpha is the top byte: a word of at most 0xFFFFFF is transparent.
// A bitmap that could not be made from its source is empty (not valid, no
// pixels), and operations on it do nothing.
#include <cstdint>

class TBitmap;

struct OpaqueBounds {
  float left, top, right, bottom;
};

class CBitmap32 {
 public:
  CBitmap32() = default;
  virtual ~CBitmap32();
  CBitmap32(const CBitmap32&) = delete;
  CBitmap32& operator=(const CBitmap32&) = delete;

  // w x h (each raised to at least 1) of an opaque colour word: the colour's
  // bits 16-23 go to bits 0-7 and its bits 0-7 to bits 16-23.
  void InitFilled(int width, int height, uint32_t colour);
  // From a 24- or 32-bit TBitmap, alpha forced opaque.
  void InitFromDIB(TBitmap* bitmap, bool removeBackground, bool smoothEdges);
  // From a 32-bit TBitmap, alpha kept.
  void InitFromBitmap32(TBitmap* bitmap, bool removeBackground, bool smoothEdges);
  void InitFromBitmap(TBitmap* bitmap, bool removeBackground, bool smoothEdges);
  void InitFromBitmapEx(TBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha);
  void InitCopy(const CBitmap32& other);
  // The w x h rectangle at (x, y); empty unless it lies inside the other.
  void InitSubRect(const CBitmap32& other, int x, int y, int width, int height);
  // From words in memory (the decoders' RGBA pixels).
  void InitFromPixels(const uint8_t* pixels, int width, int height);
  void Assign(const CBitmap32& other);

  bool IsValid() const { return valid_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetByteSize() const { return byteSize_; }
  uint32_t* GetData() { return pixels_; }
  const uint32_t* GetData() const { return pixels_; }

  // The extreme columns and rows that hold a non-transparent word; with none
  // (width - 1, height - 1, 0, 0); all zeros for an invalid or empty bitmap.
  OpaqueBounds GetOpaqueBounds() const;
  // A new 32-bit TBitmap holding the words unchanged; null when not valid.
  TBitmap* ToTBitmap() const;
  // Over the common area, alpha = min(alpha, average of the other's first three bytes).
  void AlphaFromLuminance(const CBitmap32& other);

  // The background steps of the constructors: the colour of the first pixel
  // of the last row becomes transparent, transparent words take the colour of
  // an opaque neighbour, and with smoothEdges the edge is softened.
  void RemoveBackground(bool smoothEdges);

 private:
  friend void CBitmap32_ResizeNearest(CBitmap32* bitmap, int width, int height);
  void Clear();
  void Allocate(int width, int height);
  void EdgeColour();
  void SmoothEdges();

  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  int byteSize_ = 0;
  uint32_t* pixels_ = nullptr;
};

// Nearest-neighbour resize; nothing when not valid or already that size.
void CBitmap32_ResizeNearest(CBitmap32* bitmap, int width, int height);
