#pragma once
// The model struct pmf_model as its readers, writer and methods see it: the
// twelve members by name, a new model made through `new`, and the clean-up
// of a model that a failed read drops.
//
// A model is a plain script struct: game code reads model.texPack,
// model.rig and model.animations itself, so everything lives in its
// members. mBuff, vBuff, vis and subRigIndex run parallel, one entry per
// part; texPack may be shorter (part i takes entry i mod its length).
#include "game/common/script_face.h"

namespace model {

// The members, in the order the constructor sets them.
enum Member {
  kMBuff,
  kVBuff,
  kVis,
  kTexPack,
  kRig,
  kSubRigs,
  kSubRigIndex,
  kPartitioned,
  kCompatibility,
  kAnimMap,
  kAnimations,
  kSampleStrips,
  kMemberCount,
};

const CompiledCodeRef& MemberName(Member member);

// model.member: the struct's own slot when it has one, else the runtime's
// member read (with its error for a value that is no struct).
RValue Get(const RValue& model, Member member);
RValue Get(CInstance* self, Member member);
// model.member = value, on the struct's own slot.
void Set(const RValue& model, Member member, const RValue& value);

// new pmf_model(), the constructor taken from its global variable.
RValue New();

// What a read that gives up frees of a model it made itself: the rig's two
// lists, the animation map and whatever parts, vertex buffers, clips and
// sprites had been put into it. The struct itself goes to the collector.
void Drop(const RValue& model);

// The hand-down of a buffer that does not begin with the version-11 header
// to the readers of older model files (version 10, which hands on to
// versions 6 to 8), with the path and the model to fill. Their result: a
// struct when one of them read the file, anything else when none did.
RValue LoadOlderVersion(const RValue& buffer, const RValue& path, const RValue& model);

}  // namespace model
