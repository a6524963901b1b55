#include "particles/particle_assets.h"

#include <cstring>
#include <memory>

#include "core/errors/console.h"
#include "particles/particle.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

// The emitter templates, with the names they borrow out.
struct EmitterTable {
  std::vector<CParticleEmitter*> templates;
  std::vector<std::unique_ptr<std::string>> names;
  bool read = false;
};

EmitterTable& Emitters() {
  static EmitterTable table;
  return table;
}

std::vector<CParticleSystemAsset*>& Systems() {
  static std::vector<CParticleSystemAsset*> table;
  return table;
}

// Little-endian reads of a span that the caller has checked.
struct Record {
  const uint8_t* at;
  int32_t I32(size_t offset) const {
    int32_t v;
    std::memcpy(&v, at + offset, 4);
    return v;
  }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(I32(offset)); }
  float F32(size_t offset) const {
    float v;
    std::memcpy(&v, at + offset, 4);
    return v;
  }
  bool Flag(size_t offset) const { return I32(offset) != 0; }
};

// The record offsets of a chunk's head, each checked to leave room for
// `least` bytes inside the chunk.
// An offset of 0 is an empty slot where empty slots are allowed.
bool RecordOffsets(std::span<const uint8_t> image, size_t offset, size_t size, size_t least, bool empties,
                   std::vector<size_t>* out, std::string* error) {
  if (offset > image.size() || size > image.size() - offset || size < 8) {
    *error = "the chunk is too short for its head";
    return false;
  }
  const Record head{image.data() + offset};
  const uint32_t count = head.U32(4);
  if (count > (size - 8) / 4) {
    *error = "the record count runs past the chunk";
    return false;
  }
  const size_t end = offset + size;
  for (uint32_t k = 0; k < count; ++k) {
    const size_t at = head.U32(8 + 4 * size_t{k});
    if (at == 0 && empties) {
      out->push_back(0);
      continue;
    }
    if (at < offset || at >= end) {
      *error = "record " + std::to_string(k) + " lies outside the chunk";
      return false;
    }
    if (least > end - at) {
      *error = "record " + std::to_string(k) + " is shorter than " + std::to_string(least) + " bytes";
      return false;
    }
    out->push_back(at);
  }
  return true;
}

// The text at a name offset (0: none), or false for one outside the file
// or without its terminator.
bool NameAt(std::span<const uint8_t> image, uint32_t offset, size_t record, std::string* name,
            std::string* error) {
  name->clear();
  if (offset == 0) return true;
  if (offset >= image.size() || !std::memchr(image.data() + offset, 0, image.size() - offset)) {
    *error = "the name of record " + std::to_string(record) + " lies outside the file or has no end";
    return false;
  }
  *name = reinterpret_cast<const char*>(image.data() + offset);
  return true;
}

// A system asset naming a template the table does not hold.
bool CheckIndices(const std::vector<CParticleSystemAsset*>& systems, size_t templates, std::string* error) {
  for (const CParticleSystemAsset* s : systems) {
    if (!s) continue;
    for (int32_t index : s->emitters) {
      if (index >= 0 && static_cast<size_t>(index) < templates) continue;
      *error = "system " + std::to_string(s->index) + " names emitter " + std::to_string(index) +
               ", which the emitter table does not hold";
      return false;
    }
  }
  return true;
}

void FillType(CParticleType& t, const Record& r) {
  t.sprite = r.I32(72);
  t.shape = r.I32(76);
  t.subimage = Particle_Truncate(r.F32(80));
  t.animate = r.Flag(84);
  t.stretch = r.Flag(88);
  t.randomSubimage = r.Flag(92);
  t.colourMode = kColourThree;
  for (int i = 0; i < 3; ++i) {
    t.colours[i] = r.I32(96 + 4 * size_t(i));
    (&t.alpha1)[i] = static_cast<float>(r.at[99 + 4 * i]) / 255.0f;
  }
  t.additive = r.Flag(108);
  t.lifeMin = Particle_Truncate(r.F32(112));
  t.lifeMax = Particle_Truncate(r.F32(116));
  t.xScale = r.F32(120), t.yScale = r.F32(124);
  t.sizeXMin = r.F32(128), t.sizeXMax = r.F32(132);
  t.sizeYMin = r.F32(136), t.sizeYMax = r.F32(140);
  t.sizeXIncrement = r.F32(144), t.sizeYIncrement = r.F32(148);
  t.sizeXWiggle = r.F32(152), t.sizeYWiggle = r.F32(156);
  t.speedMin = r.F32(160), t.speedMax = r.F32(164), t.speedIncrement = r.F32(168), t.speedWiggle = r.F32(172);
  t.gravityAmount = r.F32(176), t.gravityDirection = r.F32(180);
  t.directionMin = r.F32(184), t.directionMax = r.F32(188);
  t.directionIncrement = r.F32(192), t.directionWiggle = r.F32(196);
  t.orientationMin = r.F32(200), t.orientationMax = r.F32(204);
  t.orientationIncrement = r.F32(208), t.orientationWiggle = r.F32(212);
  t.orientationRelative = r.Flag(216);
  t.deathType = r.I32(220), t.deathNumber = r.I32(224);
  t.stepType = r.I32(228), t.stepNumber = r.I32(232);
}

void FillTemplate(CParticleEmitter& e, const Record& r) {
  e.enabled = r.Flag(4);
  e.mode = r.I32(8);
  e.number = r.F32(12);
  e.relative = r.Flag(16);
  e.delayMin = r.F32(20), e.delayMax = r.F32(24);
  e.delayUnit = r.I32(28);
  e.intervalMin = r.F32(32), e.intervalMax = r.F32(36);
  e.intervalUnit = r.I32(40);
  e.distribution = r.I32(44);
  e.shape = r.I32(48);
  const float cx = r.F32(52), cy = r.F32(56), w = r.F32(60), h = r.F32(64);
  e.xMin = cx - w * 0.5f, e.xMax = cx + w * 0.5f;
  e.yMin = cy - h * 0.5f, e.yMax = cy + h * 0.5f;
}

void FreeEmitters() {
  EmitterTable& table = Emitters();
  for (CParticleEmitter* e : table.templates) ParticleEmitter_FreeRecord(e);
  table = EmitterTable{};
}

void FreeSystems() {
  for (CParticleSystemAsset* s : Systems()) delete s;
  Systems().clear();
}

}  // namespace

bool PSEM_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  std::vector<size_t> records;
  if (!RecordOffsets(image, offset, size, kEmitterRecordSize, false, &records, error)) return false;
  auto names = std::vector<std::unique_ptr<std::string>>(records.size());
  for (size_t k = 0; k < records.size(); ++k) {
    names[k] = std::make_unique<std::string>();
    if (!NameAt(image, Record{image.data() + records[k]}.U32(0), k, names[k].get(), error)) return false;
  }
  // Systems read before their emitters are checked now.
  if (!CheckIndices(Systems(), records.size(), error)) return false;
  FreeEmitters();
  EmitterTable& table = Emitters();
  table.read = true;
  table.names = std::move(names);
  for (size_t k = 0; k < records.size(); ++k) {
    const Record r{image.data() + records[k]};
    const int32_t type = ParticleType_Create();
    FillType(*ParticleType_Get(type), r);
    CParticleEmitter* e = ParticleEmitter_NewRecord();
    FillTemplate(*e, r);
    e->name = table.names[k]->c_str();
    e->particleType = type;
    table.templates.push_back(e);
  }
  return true;
}

bool PSYS_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  std::vector<size_t> records;
  if (!RecordOffsets(image, offset, size, kSystemRecordHead, true, &records, error)) return false;
  std::vector<CParticleSystemAsset*> made;
  auto fail = [&](std::string why) {
    for (CParticleSystemAsset* s : made) delete s;
    *error = std::move(why);
    return false;
  };
  const size_t end = offset + size;
  for (size_t k = 0; k < records.size(); ++k) {
    if (records[k] == 0) {
      made.push_back(nullptr);
      continue;
    }
    const Record r{image.data() + records[k]};
    auto* s = new CParticleSystemAsset;
    made.push_back(s);
    std::string why;
    if (!NameAt(image, r.U32(0), k, &s->name, &why)) return fail(why);
    s->originX = r.I32(4);
    s->originY = r.I32(8);
    s->drawOrder = r.I32(12);
    s->globalSpace = r.Flag(16);
    s->index = static_cast<int32_t>(k);
    const int32_t count = r.I32(20);
    if (count < 0 || static_cast<size_t>(count) > (end - records[k] - kSystemRecordHead) / 4)
      return fail("the emitter count of record " + std::to_string(k) + " runs past the chunk");
    for (int32_t m = 0; m < count; ++m) s->emitters.push_back(r.I32(kSystemRecordHead + 4 * size_t(m)));
  }
  // Emitters read before their systems are checked now.
  std::string why;
  if (Emitters().read && !CheckIndices(made, Emitters().templates.size(), &why)) return fail(why);
  FreeSystems();
  Systems() = std::move(made);
  return true;
}

void ParticleAssets_Clear() {
  FreeEmitters();
  FreeSystems();
}

const CParticleEmitter* EmitterAsset_Get(int32_t index) {
  const std::vector<CParticleEmitter*>& t = Emitters().templates;
  return index >= 0 && static_cast<size_t>(index) < t.size() ? t[static_cast<size_t>(index)] : nullptr;
}

int32_t EmitterAsset_Count() {
  return static_cast<int32_t>(Emitters().templates.size());
}

const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t index) {
  const std::vector<CParticleSystemAsset*>& t = Systems();
  return index >= 0 && static_cast<size_t>(index) < t.size() ? t[static_cast<size_t>(index)] : nullptr;
}

int32_t ParticleSystemAsset_Count() {
  return static_cast<int32_t>(Systems().size());
}

int32_t ParticleSystemAsset_Find(const char* name) {
  if (!name || !*name) return -1;
  for (const CParticleSystemAsset* s : Systems())
    if (s && s->name == name) return s->index;
  return -1;
}

const char* ParticleSystemAsset_Name(int32_t index) {
  const CParticleSystemAsset* s = ParticleSystemAsset_Get(index);
  return s ? s->name.c_str() : nullptr;
}

void CParticleSystemAsset::Fill(const CParticleSystemAsset* a, int32_t ps) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (!system || !a) return;
  system->assetIndex = a->index;
  system->oldToNew = a->drawOrder == 0;
  system->globalSpace = a->globalSpace;
  for (auto k = static_cast<int32_t>(a->emitters.size()) - 1; k >= 0; --k) {
    const int32_t em = ParticleEmitter_Create(ps);
    CParticleEmitter* e = ParticleEmitter_Get(ps, em);
    const CParticleEmitter* from = EmitterAsset_Get(a->emitters[static_cast<size_t>(k)]);
    // The readers let no asset name a missing template; the slot is kept
    // empty of settings all the same, so the pairing of slots holds.
    if (!from) continue;
    e->name = from->name;
    e->enabled = from->enabled;
    e->mode = from->mode;
    e->number = from->number;
    e->relative = from->relative;
    e->distribution = from->distribution;
    e->shape = from->shape;
    e->xMin = from->xMin, e->yMin = from->yMin, e->xMax = from->xMax, e->yMax = from->yMax;
    e->particleType = from->particleType;
    ParticleEmitter_SetDelay(ps, em, static_cast<float>(from->delayMin), static_cast<float>(from->delayMax),
                             from->delayUnit);
    ParticleEmitter_SetInterval(ps, em, static_cast<float>(from->intervalMin),
                                static_cast<float>(from->intervalMax), from->intervalUnit);
    if (!e->enabled) continue;
    if (e->mode == kEmitterStream)
      ParticleEmitter_Stream(ps, em, e->particleType, e->number);
    else if (e->delayRemaining <= 0)
      ParticleEmitter_Burst(ps, em, e->particleType, e->number);
  }
}

void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  if (!s) {
    DebugConsole->Output("part_particles_burst :: particle system does not exist!");
    return;
  }
  const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
  if (!a) {
    DebugConsole->Output("part_particles_burst :: particle system asset does not exist!");
    return;
  }
  std::vector<int32_t> collected;
  for (size_t i = 0; i < s->emitters.size(); ++i)
    if (s->emitters[i]->enabled) collected.push_back(static_cast<int32_t>(i));
  while (collected.size() < a->emitters.size()) collected.push_back(ParticleEmitter_Create(system));
  const size_t m = a->emitters.size();
  for (size_t k = 0; k < m; ++k) {
    const CParticleEmitter* from = EmitterAsset_Get(a->emitters[m - 1 - k]);
    if (!from || !from->enabled) continue;
    ParticleEmitter_EmitRegion(system, collected[k], x + from->xMin, y + from->yMin, from->xMax - from->xMin,
                               from->yMax - from->yMin, from->shape, from->distribution, from->particleType,
                               from->number);
  }
}
