#pragma once
// The base of the overlay's built-in windows. A window's open flag flows from
// the overlay mask (IsOpen) through its menu item or close button back to
// the mask (StoreOpenState); its collapsed state goes to the collapsed mask.
#include <cstdint>

class TQDebugWindowBase {
 public:
  TQDebugWindowBase(const char* name, uint32_t windowBits);
  virtual ~TQDebugWindowBase();
  TQDebugWindowBase(const TQDebugWindowBase&) = delete;
  TQDebugWindowBase& operator=(const TQDebugWindowBase&) = delete;

  virtual void IsOpen();
  virtual void PrepareWindow();
  virtual void Draw() = 0;
  virtual void Tick() {}
  // Each window's Draw calls it just before End.
  virtual void EndWindow();
  virtual void StoreOpenState();

  TQDebugWindowBase* next = nullptr;
  char* name = nullptr;
  bool open = false;
  uint32_t windowBits = 0;
};
