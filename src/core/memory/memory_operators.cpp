// The global operator new and delete, routed through the memory manager.
// Every object made with new therefore starts zero-filled.
//
// The plain forms never return null: after the manager's out-of-memory
// report they throw std::bad_alloc. Only the nothrow forms return null.
// A request of 0 bytes still gets a distinct block, as the language demands.
#include <cstddef>
#include <new>

#include "core/memory/memory_manager.h"

// Referenced from the link line (see src/CMakeLists.txt) so that this object
// is always part of a program that links kk_core.
extern "C" const char KK_MemoryOperatorsLinked = 1;

namespace {

void* NewBlock(size_t size) {
  void* p = MemoryManager_Allocate(size == 0 ? 1 : size, __FILE__, __LINE__, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* NewBlockNoThrow(size_t size) noexcept {
  try {
    return MemoryManager_Allocate(size == 0 ? 1 : size, __FILE__, __LINE__, true);
  } catch (...) {
    return nullptr;  // the out-of-memory handler threw
  }
}

void* NewAligned(size_t size, std::align_val_t alignment) {
  void* p = MemoryManager_AllocateAligned(size == 0 ? 1 : size, static_cast<size_t>(alignment), __FILE__,
                                          __LINE__, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* NewAlignedNoThrow(size_t size, std::align_val_t alignment) noexcept {
  return MemoryManager_AllocateAligned(size == 0 ? 1 : size, static_cast<size_t>(alignment), __FILE__,
                                       __LINE__, true);
}

}  // namespace

void* operator new(size_t size) {
  return NewBlock(size);
}
void* operator new[](size_t size) {
  return NewBlock(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return NewBlockNoThrow(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return NewBlockNoThrow(size);
}
void* operator new(size_t size, std::align_val_t a) {
  return NewAligned(size, a);
}
void* operator new[](size_t size, std::align_val_t a) {
  return NewAligned(size, a);
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewAlignedNoThrow(size, a);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewAlignedNoThrow(size, a);
}

void operator delete(void* p) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p) noexcept {
  MemoryManager_Free(p);
}
void operator delete(void* p, size_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p, size_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  MemoryManager_Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  MemoryManager_Free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  MemoryManager_Free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  MemoryManager_Free(p);
}
