#include "particles/particle_type.h"

#include <cstring>
#include <vector>

namespace {

struct TypeTable {
  std::vector<CParticleType*> slots;
};

TypeTable& Types() {
  static TypeTable table;
  return table;
}

template <typename Edit>
void EditType(int32_t index, Edit edit) {
  if (CParticleType* t = ParticleType_Get(index)) edit(*t);
}

}  // namespace

bool& Effect_TypesMade() {
  static bool made = false;
  return made;
}

int32_t ParticleType_Create() {
  TypeTable& table = Types();
  size_t index = 0;
  while (index < table.slots.size() && table.slots[index]) ++index;
  if (index == table.slots.size()) table.slots.push_back(nullptr);
  auto* t = new CParticleType;
  std::memset(t, 0, sizeof *t);
  table.slots[index] = t;
  ParticleType_Clear(static_cast<int32_t>(index));
  return static_cast<int32_t>(index);
}

void ParticleType_Clear(int32_t index) {
  EditType(index, [](CParticleType& t) {
    t.sprite = -1;
    t.subimage = 0;
    t.animate = 1;
    t.stretch = 0;
    t.randomSubimage = 0;
    t.shape = 0;
    t.sizeXMin = t.sizeXMax = t.sizeYMin = t.sizeYMax = 1;
    t.sizeXIncrement = t.sizeYIncrement = 0;
    t.sizeXWiggle = t.sizeYWiggle = 0;
    t.xScale = t.yScale = 1;
    t.lifeMin = t.lifeMax = 100;
    t.deathType = t.deathNumber = 0;
    t.stepType = t.stepNumber = 0;
    t.speedMin = t.speedMax = t.speedIncrement = t.speedWiggle = 0;
    t.directionMin = t.directionMax = t.directionIncrement = t.directionWiggle = 0;
    t.gravityAmount = 0;
    t.gravityDirection = 270;
    t.orientationMin = t.orientationMax = t.orientationIncrement = t.orientationWiggle = 0;
    t.orientationRelative = 0;
    t.colourMode = kColourOne;
    t.colours[0] = t.colours[1] = t.colours[2] = 0xFFFFFF;
    t.alpha1 = t.alpha2 = t.alpha3 = 1;
  });
}

void ParticleType_Destroy(int32_t index) {
  CParticleType* t = ParticleType_Get(index);
  if (!t) return;
  ParticleType_Clear(index);
  delete t;
  Types().slots[static_cast<size_t>(index)] = nullptr;
}

void ParticleType_DestroyAll() {
  TypeTable& table = Types();
  for (CParticleType* t : table.slots) delete t;
  table.slots.clear();
  table.slots.shrink_to_fit();
  Effect_TypesMade() = false;
}

bool ParticleType_Exists(int32_t index) {
  return ParticleType_Get(index) != nullptr;
}

CParticleType* ParticleType_Get(int32_t index) {
  const TypeTable& table = Types();
  if (index < 0 || static_cast<size_t>(index) >= table.slots.size()) return nullptr;
  return table.slots[static_cast<size_t>(index)];
}

int32_t ParticleType_GetCounts(int32_t* lastIndex, int32_t* length) {
  const TypeTable& table = Types();
  int32_t live = 0, last = -1;
  for (size_t i = 0; i < table.slots.size(); ++i) {
    if (!table.slots[i]) continue;
    ++live;
    last = static_cast<int32_t>(i);
  }
  if (lastIndex) *lastIndex = last;
  if (length) *length = static_cast<int32_t>(table.slots.size());
  return live;
}

void ParticleType_SetShape(int32_t index, int32_t shape) {
  EditType(index, [&](CParticleType& t) {
    t.shape = shape;
    t.sprite = -1;
  });
}

void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random) {
  EditType(index, [&](CParticleType& t) {
    t.sprite = sprite;
    t.animate = animate;
    t.stretch = stretch;
    t.randomSubimage = random;
  });
}

void ParticleType_SetSubimage(int32_t index, int32_t subimage) {
  EditType(index, [&](CParticleType& t) { t.subimage = subimage; });
}

void ParticleType_SetSize(int32_t index, int32_t axis, float min, float max, float increment, float wiggle) {
  EditType(index, [&](CParticleType& t) {
    if (axis != 2) {
      t.sizeXMin = min, t.sizeXMax = max, t.sizeXIncrement = increment, t.sizeXWiggle = wiggle;
    }
    if (axis != 1) {
      t.sizeYMin = min, t.sizeYMax = max, t.sizeYIncrement = increment, t.sizeYWiggle = wiggle;
    }
  });
}

void ParticleType_SetScale(int32_t index, float xScale, float yScale) {
  EditType(index, [&](CParticleType& t) {
    t.xScale = xScale;
    t.yScale = yScale;
  });
}

void ParticleType_SetLife(int32_t index, int32_t min, int32_t max) {
  EditType(index, [&](CParticleType& t) {
    t.lifeMin = min;
    t.lifeMax = max;
  });
}

void ParticleType_SetStep(int32_t index, int32_t number, int32_t type) {
  EditType(index, [&](CParticleType& t) {
    t.stepNumber = number;
    t.stepType = type;
  });
}

void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type) {
  EditType(index, [&](CParticleType& t) {
    t.deathNumber = number;
    t.deathType = type;
  });
}

void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle) {
  EditType(index, [&](CParticleType& t) {
    t.speedMin = min, t.speedMax = max, t.speedIncrement = increment, t.speedWiggle = wiggle;
  });
}

void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle) {
  EditType(index, [&](CParticleType& t) {
    t.directionMin = min, t.directionMax = max, t.directionIncrement = increment, t.directionWiggle = wiggle;
  });
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle,
                                 bool relative) {
  EditType(index, [&](CParticleType& t) {
    t.orientationMin = min, t.orientationMax = max;
    t.orientationIncrement = increment, t.orientationWiggle = wiggle;
    t.orientationRelative = relative;
  });
}

void ParticleType_SetGravity(int32_t index, float amount, float direction) {
  EditType(index, [&](CParticleType& t) {
    t.gravityAmount = amount;
    t.gravityDirection = direction;
  });
}

void ParticleType_SetColours(int32_t index, int32_t mode, const int32_t* words, int32_t count) {
  EditType(index, [&](CParticleType& t) {
    t.colourMode = mode;
    for (int32_t i = 0; i < count && i < 6; ++i) t.colours[i] = words[i];
  });
}

void ParticleType_SetAlpha1(int32_t index, float alpha) {
  ParticleType_SetAlpha3(index, alpha, alpha, alpha);
}

void ParticleType_SetAlpha2(int32_t index, float start, float end) {
  ParticleType_SetAlpha3(index, start, (start + end) / 2, end);
}

void ParticleType_SetAlpha3(int32_t index, float start, float middle, float end) {
  EditType(index, [&](CParticleType& t) {
    t.alpha1 = start;
    t.alpha2 = middle;
    t.alpha3 = end;
  });
}

void ParticleType_SetBlend(int32_t index, bool additive) {
  EditType(index, [&](CParticleType& t) { t.additive = additive; });
}
