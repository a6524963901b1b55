#pragma once
// The second walk's chunk table: one reader per chunk tag.
#include <cstdint>
#include <span>

#include "shell/data/gamedata_container.h"

struct ChunkContext {
  std::span<uint8_t> image;
  const gamedata::Chunk& chunk;
  size_t DataOffset() const { return chunk.offset + 8; }
};

using ChunkReader = bool (*)(ChunkContext& c);

// The reader of a tag, or null when the tag is not in the table.
ChunkReader Chunk_FindReader(uint32_t tag);
