#pragma once
// Particle systems designed ahead of time: the emitter templates of the data
// file's "PSEM" chunk (each with a particle type of its own) and the system
// assets of its "PSYS" chunk, which list templates by position. An asset
// becomes a running system through CParticleSystemAsset::Fill, once placed.
//
// Both chunks: an int32 left alone, the record count n, then n record
// offsets from the file's first byte. Texts are offsets of zero-terminated
// texts (0: none). An emitter record is 236 bytes; a system record is 24
// bytes and its emitter indices. A system slot of offset 0 is empty.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CParticleEmitter;

constexpr size_t kEmitterRecordSize = 236;
constexpr size_t kSystemRecordHead = 24;

struct CParticleSystemAsset {
  std::string name;  // empty when the record has none
  int32_t originX = 0, originY = 0;
  int32_t drawOrder = 0;  // 0 old to new, else new to old
  uint8_t globalSpace = 0;
  int32_t index = 0;              // its place in the table
  std::vector<int32_t> emitters;  // places in the emitter template table

  // Makes the system (a new one) run the asset (none leaves it without
  // emitters): its emitters are made from the asset's last to its first, so
  // slot k holds the asset's emitter m - 1 - k; streams start at once and
  // bursts without a delay go off now. The world places the system first
  // (ParticleSystemAsset_Instantiate).
  static void Fill(const CParticleSystemAsset* asset, int32_t system);
};

// Reads the chunk at [offset, offset + size) of the file image. A record or
// text outside the file, a short record, a count past the chunk, or an
// emitter index outside the template table gives false with the reason,
// and nothing of the chunk is kept.
bool PSEM_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
bool PSYS_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
// Both tables go (engine end; tests).
void ParticleAssets_Clear();

// Null for an index outside the table.
const CParticleEmitter* EmitterAsset_Get(int32_t index);
int32_t EmitterAsset_Count();
// Null for an index outside the table or an empty entry.
const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t index);
int32_t ParticleSystemAsset_Count();
// Exact, case-sensitive; -1 when no asset has the name.
int32_t ParticleSystemAsset_Find(const char* name);
// Null for an asset that does not exist.
const char* ParticleSystemAsset_Name(int32_t index);

// Bursts the asset's enabled emitters at (x, y) into the system's enabled
// emitters (made when there are too few), paired as instantiation pairs
// them; a missing system or asset is said on the debug console.
void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset);
