#include "shell/writer/assets/particle_chunks.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

namespace {

// The head's first word, then the count, the offsets and the records.
template <class T, class WriteRecord>
void WriteParticleChunk(DataWriter& w, const char* tag, const std::vector<T>& records, WriteRecord write) {
  w.BeginChunk(tag);
  w.I32(1);
  RecordList(w, w.NewLabel(), records, write);
  w.EndChunk();
}

}  // namespace

void WritePSEM(DataWriter& w, const std::vector<ParticleEmitterDef>& emitters) {
  WriteParticleChunk(w, "PSEM", emitters, [](DataWriter& w, const ParticleEmitterDef& e) {
    w.StringOrNone(e.name);
    w.I32(e.enabled ? 1 : 0);
    w.I32(e.mode);
    w.F32(e.number);
    w.I32(e.relative ? 1 : 0);
    w.F32(e.delayMin);
    w.F32(e.delayMax);
    w.I32(e.delayUnit);
    w.F32(e.intervalMin);
    w.F32(e.intervalMax);
    w.I32(e.intervalUnit);
    w.I32(e.distribution);
    w.I32(e.regionShape);
    for (float v : {e.centreX, e.centreY, e.width, e.height}) w.F32(v);
    w.Zeros(4);
    w.I32(e.sprite);
    w.I32(e.shape);
    w.F32(e.subimage);
    w.I32(e.animate ? 1 : 0);
    w.I32(e.stretch ? 1 : 0);
    w.I32(e.randomSubimage ? 1 : 0);
    for (uint32_t c : e.colours) w.U32(c);
    w.I32(e.additive ? 1 : 0);
    for (float v : {e.lifeMin,
                    e.lifeMax,
                    e.xScale,
                    e.yScale,
                    e.sizeXMin,
                    e.sizeXMax,
                    e.sizeYMin,
                    e.sizeYMax,
                    e.sizeXIncrement,
                    e.sizeYIncrement,
                    e.sizeXWiggle,
                    e.sizeYWiggle,
                    e.speedMin,
                    e.speedMax,
                    e.speedIncrement,
                    e.speedWiggle,
                    e.gravityAmount,
                    e.gravityDirection,
                    e.directionMin,
                    e.directionMax,
                    e.directionIncrement,
                    e.directionWiggle,
                    e.orientationMin,
                    e.orientationMax,
                    e.orientationIncrement,
                    e.orientationWiggle})
      w.F32(v);
    w.I32(e.orientationRelative ? 1 : 0);
    for (int32_t v : {e.deathType, e.deathNumber, e.stepType, e.stepNumber}) w.I32(v);
  });
}

void WritePSYS(DataWriter& w, Slots<ParticleSystemDef> systems) {
  const std::vector<DataWriter::Label> labels = SlotLabels(w, systems);
  w.BeginChunk("PSYS");
  w.I32(1);
  w.OffsetList(labels);
  for (size_t k = 0; k < systems.size(); ++k) {
    if (!systems[k]) continue;
    const ParticleSystemDef& s = *systems[k];
    w.Bind(labels[k]);
    w.StringOrNone(s.name);
    w.I32(s.originX);
    w.I32(s.originY);
    w.I32(s.drawOrder);
    w.I32(s.globalSpace ? 1 : 0);
    w.I32(static_cast<int32_t>(s.emitters.size()));
    for (int32_t index : s.emitters) w.I32(index);
  }
  w.EndChunk();
}

}  // namespace datafile
