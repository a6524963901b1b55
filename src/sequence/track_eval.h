#pragma once
// Track evaluation: a playing sequence instance turned, once per update,
// into a tree of evaluation nodes. Each non-parameter, enabled track of a
// list (and of the nested sequences active at the head) gets the node of
// its list position; parameter children write sub-parameters into their
// parent's node. Nodes belong to list positions, not tracks, keep their
// values between passes and are only re-evaluated when the head they see
// moved or their parent was re-evaluated.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/pipeline/matrix.h"
#include "sequence/sequence.h"

constexpr int32_t OBJECT_KIND_EVAL_NODE = 18;

// Sub-parameters a parameter track writes, by its subType.
enum SequenceSubParam : int32_t {
  SUB_GAIN = 5,
  SUB_PITCH = 6,
  SUB_FALLOFF = 7,
  SUB_ROTATION = 8,
  SUB_BLEND_ADD = 9,
  SUB_BLEND_MULTIPLY = 10,
  SUB_POSITION = 14,
  SUB_SCALE = 15,
  SUB_ORIGIN = 16,
  SUB_IMAGE_SPEED = 17,
  SUB_IMAGE_INDEX = 18,
  SUB_FRAME_SIZE = 20,
  SUB_CHARACTER_SPACING = 21,
  SUB_LINE_SPACING = 22,
  SUB_PARAGRAPH_SPACING = 23,
};
constexpr uint32_t SubParamBit(int32_t subType) {
  return subType >= 0 && subType < 32 ? 1u << subType : 0u;
}

// Marks of values set directly rather than by evaluation.
constexpr uint8_t kOverrideXOrigin = 1, kOverrideYOrigin = 2, kOverrideImageSpeed = 4,
                  kOverrideImageIndex = 8;

// What text drawing is handed; evaluation only keeps it.
struct TextParams {
  uint8_t a0 = 0;
  int32_t a1 = 0, a2 = -1;
  float a3 = 1.0f;
  uint8_t a4 = 0;
  int32_t a5 = 0;
  float a6 = 32.0f;
  int32_t a7 = -1;
  float a8 = 1.0f;
  uint8_t a9 = 0;
  float a10 = 1.0f;
  int32_t a11 = -1;
  float a12 = 1.0f;
  uint8_t a13 = 0;
  int64_t a14 = 0;
  int32_t a15 = 0;
  uint32_t colour = 0xFF000000;
  float a17 = 1.0f;
};

class CSprite;

class TrackEvalNode : public CSequenceBaseClass {
 public:
  TrackEvalNode();
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  // A graphic keyframe shows a sprite with a frame sequence S of its own:
  // the messages of S between the two heads, converted into S, are queued
  // as sprite events (not while the node's image index is set directly).
  void QueueSpriteMessageEvents(CSequenceBaseTrack* track, CSequenceInstance* instance, double fps,
                                float head, float previousHead, float headDirection, CSequence* parent,
                                CSequence* spriteSequence, const CSprite* sprite, CKeyFrameStore* store);

  CSequenceBaseTrack* track = nullptr;
  Matrix44 matrix{};
  float evalHeadPosition = -1.0f;
  uint8_t overrideFlags = 0;
  uint32_t paramsLocked = 0, paramsSet = 0;
  float posx = 0, posy = 0, rotation = 0, scalex = 1, scaley = 1;
  float colormultiply[4] = {1, 1, 1, 1};
  float coloradd[4] = {0, 0, 0, 0};
  float xorigin = 0, yorigin = 0;
  float gain = 1, pitch = 1, falloff = 0;
  float imageindex = 0, imagespeed = 1, imageSpeedFrames = 0;
  std::unique_ptr<TextParams> textParams;
  // Values of the node's track kind.
  int32_t spriteIndex = 0;
  int32_t emitterIndex = 0, soundIndex = 0;
  CSequence* sequence = nullptr;
  int32_t sequenceID = 0;
  int32_t instanceID = 0;
  float frameSizeX = 0, frameSizeY = 0, characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  TrackEvalNode* nextSibling = nullptr;
  TrackEvalNode* parent = nullptr;
  TrackEvalNode* firstChild = nullptr;
};

// The creation values of every node field, a fresh text record.
void TrackEvalNode_InitValues(TrackEvalNode* node);
// matrix = matrix x T(-xorigin, -yorigin) x S(scalex, scaley) x Rz(rotation) x T(posx, posy).
void TrackEvalNode_BuildMatrix(Matrix44* matrix, float posx, float posy, float scalex, float scaley,
                               float rotation, float xorigin, float yorigin);

struct CLayerSequenceElement;

// What a destroyed instance drove: its track instances, sounds, emitters
// and particle systems.
void SequenceInstance_ReleaseDriven(CSequenceInstance* instance);

// Evaluates the sibling list from firstTrack into the node list at
// *nodeSlot (nodes made as positions are first reached); owner is the
// instance for the top list and the parent node below it. world comes back
// unchanged.
void Sequence_EvaluateTracks(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                             TrackEvalNode** nodeSlot, KKObjectBase* owner, Matrix44* world,
                             CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack, float head,
                             float previousHead, float headDirection, bool force);
// A head brought into a sequence of length R by its loop mode (play once
// clamps, loop wraps, ping-pong reflects and sets the direction).
float Sequence_LoopHead(float head, int32_t loopmode, float R, float* direction);
// Moves, shows and colours the instances of the track's keys from the
// node's values and its world matrix; only the active keyframe's are shown.
void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* sequence,
                                    CSequenceInstance* instance, TrackEvalNode* node, const Matrix44& world,
                                    CSequenceBaseTrack* track, float head);
// Starts, stops and places the sounds of the track's keys: only the active
// keyframe's play, restarted when the head turned or stood still.
void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                 const Matrix44& world, CSequenceBaseTrack* track, float head,
                                 float previousHead, float headDirection);
// Places and steps the track's particle system while a keyframe holds the
// head; a wrapped head bursts its start again first.
void Sequence_EvaluateParticleTrack(CSequence* sequence, CSequenceInstance* instance, const Matrix44& world,
                                    CSequenceBaseTrack* track, float head);
// Where a sound starts in its keyframe, in seconds of the sequence's speed:
// from the key going forwards, from the keyframe's last frame going back.
float SequenceAudio_StartOffset(int32_t direction, float head, float key, float length, float speedScale,
                                float playbackSpeed);
// The value of the last track a link chain reaches (the chain stops before
// a track it met); false when that is no real or colour track or it has no
// value.
bool SequenceTrack_GetLinkedValue(CSequenceBaseTrack* track, int32_t channel, float head,
                                  float sequenceLength, void* out);
