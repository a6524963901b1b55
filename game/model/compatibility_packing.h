#pragma once
// The 44 -> 36-byte vertex packing of the compatibility conversion, as
// plain byte work: the first 32 bytes (position, normal, texture
// coordinates) are kept, the tangent is dropped, and each bone influence k
// becomes one byte, bone_k + 16 * round(weight_k * 15 / 255), whose low 8
// bits are stored.
#include <cstdint>

uint8_t Compatibility_PackInfluence(uint8_t bone, uint8_t weight);
// The bytes a part of `size` bytes takes once packed: round(size * 36 / 44).
int32_t Compatibility_PackedSize(int32_t size);
// Packs every whole vertex of the source into target, which holds
// Compatibility_PackedSize(size) bytes.
void Compatibility_PackPart(const uint8_t* source, int32_t size, uint8_t* target);
