#pragma once
// Plain bitmaps over a device-independent memory block, the form in which
// bitmaps pass between modules.
//
// DibBlock (one allocation): bytes 0-7 unused; bytes 8-11 the offset of the
// pixels from the block start (kDibHeaderBytes for blocks made here); bytes
// 12-51 a 40-byte bitmap information header (size 40, width, height, planes
// 1, bit count, compression 0, the rest zero); then the pixels, rows of the
// format's pitch with no padding.
#include <cstdint>

constexpr int kDibHeaderBytes = 52;

// Bytes per row of a bitmap of the given format (1-7) and width.
int TBitmap_Pitch(int format, int width);

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() const = 0;
  virtual void SetHeight(int height) = 0;
  virtual int GetHeight() const = 0;
  virtual void SetFormat(int format) = 0;
  virtual int GetFormat() const = 0;
  // The pixel base; *rowOut = base + row x pitch, *pitchOut = the pitch.
  virtual uint8_t* GetScanline(int row, uint8_t** rowOut, int* pitchOut) = 0;
  virtual void Assign(const IBitmap& other) = 0;
  virtual void FreePixels() = 0;
  // Takes ownership of a block made with MemoryManager_Allocate.
  virtual void AttachData(uint8_t* block, int size) = 0;
};

class TBitmap final : public IBitmap {
 public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void SetWidth(int width) override;
  int GetWidth() const override { return width_; }
  void SetHeight(int height) override;
  int GetHeight() const override { return height_; }
  void SetFormat(int format) override;
  int GetFormat() const override { return format_; }
  // Makes a zero-filled block of pitch x height pixel bytes when there is none.
  uint8_t* GetScanline(int row, uint8_t** rowOut, int* pitchOut) override;
  void Assign(const IBitmap& other) override;
  void FreePixels() override;
  void AttachData(uint8_t* block, int size) override;

  const uint8_t* Block() const { return block_; }
  int BlockSize() const { return blockSize_; }
  int Pitch() const { return pitch_; }
  // Incremented by every change, so holders can notice one.
  int ChangeCount() const { return changeCount; }

 private:
  void Changed();

  uint8_t* block_ = nullptr;
  uint8_t* base_ = nullptr;
  int blockSize_ = 0;
  int format_ = 7;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  int changeCount = -1;
};

TBitmap* TBitmap_New();

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual int GetCount() const = 0;
  virtual TBitmap* CreateBitmap(int n) const = 0;
};

// Holds one 32-bit block and hands out independent TBitmap copies of it.
class BitmapLoader final : public IBitmapLoader {
 public:
  BitmapLoader(const uint8_t* pixels, int width, int height);
  ~BitmapLoader() override;
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;

  int GetCount() const override { return count_; }
  // Null when n is not one of the loader's images.
  TBitmap* CreateBitmap(int n) const override;

 private:
  uint8_t* block_ = nullptr;
  int blockSize_ = 0;
  int count_ = 0;
};

BitmapLoader* BitmapLoader_New(const uint8_t* pixels, int width, int height);
