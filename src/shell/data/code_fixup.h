#pragma once
// The second walk's pass over the code chunk: byte code of format versions
// before 15 is translated in place to the current instruction numbering.
#include <cstdint>
#include <span>
#include <string>

// body: the CODE chunk's data inside image. False for a damaged chunk.
bool CODE_FixUp(std::span<uint8_t> image, size_t body, size_t size, uint8_t formatVersion,
                std::string* error);
