#pragma once
// What a byte buffer exchanges with the world outside it: files, base64
// text, digests and checksums, surfaces and zlib blocks. None of these
// moves the position except IBuffer::GetSurface, which writes at it.
//
// Two ranges: the used range (bytes 0 .. used size - 1) for saving, base64
// and compression; the whole range (0 .. size - 1) for the digests, which
// in a wrap buffer starts at the offset modulo the size and continues at
// the start as often as its length needs.
#include <cstdint>

#include "core/values/value.h"

class IBuffer;

// Writes the used range (offset and size clamped to it) to the file the
// saving resolution names; true when the file could be written.
bool IBuffer_Save(IBuffer* b, const char* name, int32_t offset, int32_t size);
// Reads the file (save area first) and copies size bytes of it (size < 0:
// the rest) from the source offset into the buffer at the destination
// offset, growing a grow buffer, wrapping a wrap buffer and clipping any
// other. True whenever the file was read, even when nothing fitted.
bool IBuffer_Load(IBuffer* b, const char* name, int32_t sourceOffset, int32_t size,
                  int32_t destinationOffset);

void IBuffer_Base64Encode(IBuffer* b, RValue* out, int32_t offset, int32_t size);
// True when the text decoded to at least one byte (copied at the offset).
bool IBuffer_Base64Decode(IBuffer* b, const char* text, int32_t destinationOffset, int32_t size);

// Lower-case hexadecimal digests; MD5 of an empty buffer leaves out as it is.
void IBuffer_MD5(IBuffer* b, RValue* out, int32_t offset, int32_t size);
void IBuffer_SHA1(IBuffer* b, RValue* out, int32_t offset, int32_t size);
// The runtime's CRC-32 register (without the final inversion) as a number.
void IBuffer_CRC32(IBuffer* b, RValue* out, int32_t offset, int32_t size);

// The used range as a zlib stream at the default level: a memory-manager
// block the caller owns, or null (empty range, compression error).
uint8_t* IBuffer_Compress(IBuffer* b, int32_t offset, int32_t size, int32_t* outLength);
// Inflates the whole used range: a memory-manager block and its length, or
// null with a debug-console line for a damaged or truncated stream and for
// output beyond the decompression limit.
uint8_t* IBuffer_Decompress(IBuffer* b, int32_t* outLength);

// The most bytes a decompression may produce (1 GiB unless set).
int64_t& BufferIO_DecompressLimit();
