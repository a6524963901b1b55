#pragma once
// The runtime's CRC-32: the reflected polynomial 0xEDB88320, register started
// at 0xFFFFFFFF and returned without the final inversion, so every result is
// the complement of the usual CRC-32 ("123456789" gives 873187033). Map keys,
// variable names, datagrams and buffers all hash with it; zlib's crc32 is a
// different value and never stands in for it.
#include <cstdint>

// The table is built at compile time; kept for the callers that build it
// before first use.
inline void CRC32_InitTable() {}
// 0xFFFFFFFF for n <= 0.
uint32_t CRC32_Buffer(const void* bytes, int64_t n);
// Continues a register over more bytes (a range that comes in pieces).
uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t n);
// 0xFFFFFFFF for a null or empty text.
uint32_t CRC32_String(const char* text);
