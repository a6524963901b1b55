#pragma once
// The particle chunks: PSEM (emitters, each with its particle type, 236
// bytes a record) and PSYS (systems listing emitters by their place in
// PSEM). Each chunk: an int32 (1), the record count, the record offsets,
// then the records.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct ParticleEmitterDef {
  std::string name;
  bool enabled = true;
  int32_t mode = 0;  // 0 stream, 1 burst
  float number = 1;
  bool relative = false;
  float delayMin = 0, delayMax = 0;
  int32_t delayUnit = 1;  // 0 seconds, 1 frames
  float intervalMin = 0, intervalMax = 0;
  int32_t intervalUnit = 1;
  int32_t distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
  int32_t regionShape = 0;   // 0 rectangle, 1 ellipse, 2 diamond, 3 line
  float centreX = 0, centreY = 0, width = 0, height = 0;
  // The particle type.
  int32_t sprite = -1;
  int32_t shape = 0;
  float subimage = 0;
  bool animate = true, stretch = false, randomSubimage = false;
  // Red in the low byte, then green and blue; alpha in the top byte.
  uint32_t colours[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  bool additive = false;
  float lifeMin = 100, lifeMax = 100;
  float xScale = 1, yScale = 1;
  float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
  float sizeXIncrement = 0, sizeYIncrement = 0, sizeXWiggle = 0, sizeYWiggle = 0;
  float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
  float gravityAmount = 0, gravityDirection = 270;
  float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
  float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
  bool orientationRelative = false;
  int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;  // types by PSEM place
};

struct ParticleSystemDef {
  std::string name;
  int32_t originX = 0, originY = 0;
  int32_t drawOrder = 0;  // 0 old to new
  bool globalSpace = false;
  std::vector<int32_t> emitters;  // places in PSEM
};

void WritePSEM(DataWriter& w, const std::vector<ParticleEmitterDef>& emitters);
// An empty slot is written as offset 0.
void WritePSYS(DataWriter& w, Slots<ParticleSystemDef> systems);

}  // namespace datafile
