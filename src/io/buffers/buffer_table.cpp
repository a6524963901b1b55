#include "io/buffers/buffer_table.h"

#include <atomic>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"

namespace {

constexpr int32_t kFirstBlock = 32;
// Block k >= 1 holds 32 << (k - 1) slots and starts at that index, so the
// table's length doubles with each block; 26 blocks reach 2^30 slots.
constexpr int kMaxBlocks = 26;

using Slot = std::atomic<IBuffer*>;

IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t{1});

struct Table {
  std::atomic<Slot*> blocks[kMaxBlocks] = {};
  std::atomic<int32_t> length{0};
  // Under "Buffer_Alloc": no slot below this one is free, so the search for
  // the first free slot starts here.
  int32_t firstFree = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

Slot* SlotAt(const Table& t, int32_t index) {
  if (index < kFirstBlock) return t.blocks[0].load(std::memory_order_acquire) + index;
  const int top = 31 - __builtin_clz(static_cast<uint32_t>(index));  // index lies in [2^top, 2^(top+1))
  Slot* block = t.blocks[top - 4].load(std::memory_order_acquire);
  return block + (index - (1 << top));
}

// Under "Buffer_Alloc": one more block; false when the table is at its limit.
bool Grow(Table& t) {
  const int32_t length = t.length.load(std::memory_order_relaxed);
  int k = 0;
  while (k < kMaxBlocks && t.blocks[k].load(std::memory_order_relaxed)) ++k;
  if (k == kMaxBlocks) return false;
  const int32_t count = length == 0 ? kFirstBlock : length;
  t.blocks[k].store(new Slot[count](), std::memory_order_release);
  // The block is published before the length that makes its slots reachable.
  t.length.store(length + count, std::memory_order_release);
  return true;
}

IBuffer* Detach(int32_t index) {
  Table& t = TheTable();
  if (index < 0 || index >= t.length.load(std::memory_order_acquire)) return nullptr;
  IBuffer* b = SlotAt(t, index)->exchange(nullptr, std::memory_order_acq_rel);
  if (index < t.firstFree) t.firstFree = index;
  return b == kReserved ? nullptr : b;
}

}  // namespace

Mutex* Buffer_AllocMutex() {
  static Mutex mutex("Buffer_Alloc");
  return &mutex;
}

Mutex* Buffer_FrameMutex() {
  static Mutex mutex("g_pBufferMutex");
  return &mutex;
}

void Buffer_InitLocks() {
  Buffer_FrameMutex();
  Buffer_AllocMutex();
}

BufferLock::BufferLock() : held_(Buffer_FrameMutex()->Lock()) {}

BufferLock::~BufferLock() {
  if (held_) Buffer_FrameMutex()->Unlock();
}

int32_t Buffer_AllocIndex() {
  ScopedLock lock(Buffer_AllocMutex());
  Table& t = TheTable();
  for (;;) {
    const int32_t length = t.length.load(std::memory_order_relaxed);
    for (int32_t i = t.firstFree; i < length; ++i) {
      IBuffer* expected = nullptr;
      if (SlotAt(t, i)->compare_exchange_strong(expected, kReserved, std::memory_order_acq_rel)) {
        t.firstFree = i + 1;
        return i;
      }
    }
    t.firstFree = length;
    if (!Grow(t)) return -1;
  }
}

void Buffer_Store(int32_t index, IBuffer* buffer) {
  Table& t = TheTable();
  if (index < 0 || index >= t.length.load(std::memory_order_acquire)) return;
  SlotAt(t, index)->store(buffer, std::memory_order_release);
}

IBuffer* Buffer_Get(int32_t index) {
  const Table& t = TheTable();
  if (index < 0 || index >= t.length.load(std::memory_order_acquire)) return nullptr;
  IBuffer* b = SlotAt(t, index)->load(std::memory_order_acquire);
  return b == kReserved ? nullptr : b;
}

namespace {

int32_t StoreNew(IBuffer* buffer) {
  const int32_t index = Buffer_AllocIndex();
  if (index < 0) {
    delete buffer;
    return -1;
  }
  Buffer_Store(index, buffer);
  return index;
}

}  // namespace

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  switch (type) {
    case buffer_fixed:
    case buffer_grow:
    case buffer_wrap:
    case buffer_vbuffer:
      return StoreNew(new Buffer_Standard(size, type, alignment));
    case buffer_fast:
      return StoreNew(new Buffer_Fast(size, alignment));
    default:
      Error_ReportText(kBufferUnknownTypeText);
      return -1;
  }
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment) {
  IBuffer* b;
  if (type == buffer_fast) {
    b = new Buffer_Fast(size, alignment);
    b->WriteArray(BUFFER_U8, static_cast<const uint8_t*>(memory), size);
  } else {
    b = new Buffer_Standard(memory, size, type, alignment, owns);
  }
  b->usedSize = b->size;
  return StoreNew(b);
}

void Buffer_Delete(int32_t index) {
  ScopedLock lock(Buffer_AllocMutex());
  delete Detach(index);
}

int32_t Buffer_DeleteUnlessInUse(int32_t index) {
  ScopedLock lock(Buffer_AllocMutex());
  IBuffer* b = Buffer_Get(index);
  if (!b) return 0;
  if (b->asyncRefCount > 0) return b->asyncRefCount;
  delete Detach(index);
  return 0;
}

void Buffer_FreeAll() {
  ScopedLock lock(Buffer_AllocMutex());
  const int32_t length = TheTable().length.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < length; ++i) delete Detach(i);
}

int32_t Buffer_GetStats(int32_t* highest, int32_t* length) {
  const Table& t = TheTable();
  const int32_t n = t.length.load(std::memory_order_acquire);
  int32_t live = 0, top = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (Buffer_Get(i)) {
      ++live;
      top = i;
    }
  }
  if (highest) *highest = top;
  if (length) *length = n;
  return live;
}

int32_t Buffer_WriteValue(int32_t index, int32_t type, const RValue* value) {
  IBuffer* b = Buffer_Get(index);
  if (!b) {
    Error_Report("Illegal Buffer Index %d", index);
    return -1;
  }
  return b->WriteValue(type, value);
}

int32_t Buffer_WriteBytes(int32_t index, const uint8_t* bytes, int32_t count) {
  IBuffer* b = Buffer_Get(index);
  if (!b) {
    Error_Report("Illegal Buffer Index %d", index);
    return -1;
  }
  return b->WriteArray(BUFFER_U8, bytes, count);
}

bool Extension_BufferGetContent(int32_t index, void** bytes, int32_t* size) {
  BufferLock lock;
  *bytes = nullptr;
  *size = 0;
  IBuffer* b = Buffer_Get(index);
  if (!b) return false;
  if (b->usedSize > 0) {
    *bytes = KK_MALLOC(static_cast<size_t>(b->usedSize));
    std::memcpy(*bytes, b->data, static_cast<size_t>(b->usedSize));
    *size = b->usedSize;
  }
  return true;
}

int32_t Extension_BufferWriteContent(int32_t index, int32_t destinationOffset, const void* bytes,
                                     int32_t count, bool mayGrow, bool destinationWraps) {
  BufferLock lock;
  IBuffer* b = Buffer_Get(index);
  if (!b) return -1;
  return Buffer_CopyMemory(b, bytes, count, 0, count, destinationOffset, mayGrow, destinationWraps, false);
}
