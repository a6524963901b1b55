#pragma once
// The buffer table: scripts and most of the runtime name buffers by an
// integer index, the slot number, which never changes while the buffer
// lives. Slots are taken lowest first; a freed slot is reused.
//
// The table grows in blocks that are never moved or freed before exit (32
// slots, then blocks that double the length), so a reader on any thread
// that sees a length also sees every slot below it, and a slot it loaded
// stays readable memory. Taking and freeing slots is serialised by the
// "Buffer_Alloc" lock; reading is lock-free. The frame holds
// "g_pBufferMutex" around its body, and the extension interface takes it
// to touch buffers between frames; when both are held it comes first.
#include <cstdint>

#include "core/memory/mutex.h"
#include "core/values/value.h"

class IBuffer;

// Reserves the first free slot (growing the table when none is free) and
// returns its index; the slot reads as empty until a buffer is stored in it.
int32_t Buffer_AllocIndex();
// Stores a buffer in a slot reserved by Buffer_AllocIndex.
void Buffer_Store(int32_t index, IBuffer* buffer);
// A new buffer in a fresh slot; an unknown type raises its script error and
// takes no slot (-1 when the report returns).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A buffer_fast copies the bytes (the caller keeps the memory); any other
// type is made over the memory itself, freed with the buffer when owns is
// set. The used size is the size.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment);
// Null for an index outside the table or a slot without a buffer.
IBuffer* Buffer_Get(int32_t index);
// Deletes the slot's buffer, ignoring async references.
void Buffer_Delete(int32_t index);
// Deletes every buffer; the table keeps its length.
void Buffer_FreeAll();
// Live buffers; highest is -1 when there are none.
int32_t Buffer_GetStats(int32_t* highest, int32_t* length);
// The entries compiled scripts and other subsystems call directly; an index
// without a buffer raises "Illegal Buffer Index %d" and gives -1.
int32_t Buffer_WriteValue(int32_t index, int32_t type, const RValue* value);
int32_t Buffer_WriteBytes(int32_t index, const uint8_t* bytes, int32_t count);

// Deleting from the script side: the async reference count keeps a buffer.
// Returns 0 (deleted or nothing there) or the count that kept it.
int32_t Buffer_DeleteUnlessInUse(int32_t index);

// The two locks, made by Buffer_InitLocks (buffer builtin registration).
void Buffer_InitLocks();
Mutex* Buffer_AllocMutex();
Mutex* Buffer_FrameMutex();  // "g_pBufferMutex"

// The extension interface's buffer access, under "g_pBufferMutex" so that
// an extension's thread touches buffers only between frames.
// Copies the used bytes into a new memory-manager block (none when the used
// size is 0); false for an index without a buffer.
bool Extension_BufferGetContent(int32_t index, void** bytes, int32_t* size);
// Copies count bytes in at the offset as Buffer_CopyMemory does; -1 for an
// index without a buffer, else the offset after the last byte.
int32_t Extension_BufferWriteContent(int32_t index, int32_t destinationOffset, const void* bytes,
                                     int32_t count, bool mayGrow, bool destinationWraps);

// Holds "g_pBufferMutex" for a scope (the frame body, extension access).
class BufferLock {
 public:
  BufferLock();
  ~BufferLock();
  BufferLock(const BufferLock&) = delete;
  BufferLock& operator=(const BufferLock&) = delete;

 private:
  bool held_ = false;
};
