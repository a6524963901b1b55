#pragma once
// Particle types: how a family of particles looks and moves. The type table
// is a growable array of pointers (a free slot holds null); a type's index
// is its handle. Particles keep only their type's index, so a destroyed
// type leaves its particles to age and die without spawning or drawing.
//
// Colour words: red in the low byte, green, then blue; a word read from the
// game data may carry an alpha byte on top, which every colour rule ignores.
#include <cstdint>

// Colour modes.
constexpr int32_t kColourOne = 0, kColourTwo = 1, kColourThree = 2, kColourRGB = 3, kColourHSV = 4,
                  kColourMix = 5;

struct CParticleType {
  int32_t sprite;  // -1: the shape is drawn
  int32_t subimage;
  uint8_t animate;
  uint8_t stretch;
  uint8_t randomSubimage;
  int32_t shape;  // built-in shape 0..13
  float sizeXMin, sizeXMax;
  float sizeYMin, sizeYMax;
  float sizeXIncrement, sizeYIncrement;
  float sizeXWiggle, sizeYWiggle;
  float xScale, yScale;
  int32_t lifeMin, lifeMax;
  int32_t deathType, deathNumber;
  int32_t stepType, stepNumber;
  float speedMin, speedMax, speedIncrement, speedWiggle;
  float directionMin, directionMax, directionIncrement, directionWiggle;
  float gravityAmount, gravityDirection;
  float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
  uint8_t orientationRelative;
  int32_t colourMode;
  int32_t colours[6];  // c0..c5, by mode
  float alpha1, alpha2, alpha3;
  uint8_t additive;
};

// The first free slot, else one slot appended; the record is cleared.
int32_t ParticleType_Create();
// Back to the defaults, except the additive flag and c3..c5, which stay.
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
// Every type and the table go; the built-in effects make theirs again.
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t index);
// The record, or null for an index out of range or a free slot.
CParticleType* ParticleType_Get(int32_t index);
// Live types; the last live index (-1 for none) and the table length.
int32_t ParticleType_GetCounts(int32_t* lastIndex, int32_t* length);

// Whether the built-in effects have made their types; ParticleType_DestroyAll
// clears it.
bool& Effect_TypesMade();

// The setters behind the part_type_ builtins. Each ignores an index out of
// range or a free slot.
void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t index, int32_t subimage);
// Axis: 0 both, 1 x, 2 y.
void ParticleType_SetSize(int32_t index, int32_t axis, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t index, float xScale, float yScale);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle,
                                 bool relative);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
// Sets the mode and its words (count of them given).
void ParticleType_SetColours(int32_t index, int32_t mode, const int32_t* words, int32_t count);
void ParticleType_SetAlpha1(int32_t index, float alpha);
// alpha2 becomes the mean of the two.
void ParticleType_SetAlpha2(int32_t index, float start, float end);
void ParticleType_SetAlpha3(int32_t index, float start, float middle, float end);
void ParticleType_SetBlend(int32_t index, bool additive);
