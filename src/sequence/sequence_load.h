#pragma once
// The readers of sequence records: the SEQN chunk, a sprite's embedded
// sequence; and the binding of the scripts sequences name, once every asset
// is loaded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sequence/sequence.h"

// The SEQN chunk at [offset, offset + size) of the file image: sequence i
// takes slot and id i. On damage false with the reason; the sequences read
// so far leave the table. Tracks nested more than 64 levels below a
// sequence's top-level tracks are damage.
bool Sequence_LoadChunk(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
// The embedded sequence at offset (a word not read, then a sequence record);
// not placed in the table. Null with the reason on damage.
CSequence* Sequence_LoadEmbedded(std::span<const uint8_t> image, size_t offset, std::string* error);
// Binds the event members and moment "event" members to method values of
// the scripts the data file named; always true.
bool Sequence_Prepare();
