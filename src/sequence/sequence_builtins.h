#pragma once
// The builtin families of this library, each registered at its place in the
// resource group, in its fixed order.
#include <cstdint>

#include "core/values/value.h"

class CInstance;

// False (after reporting `error` as the script error) when a builtin was
// given another argument count than `wanted`.
bool SequenceBuiltin_CountIs(int argc, int wanted, const char* error);

// The 9 animcurve_ builtins.
void AnimCurve_RegisterBuiltins();

class CAnimCurve;
// A struct value must hold a curve (else null); any other value is read as
// an animcurve reference bounded by the table's capacity (reported when
// outside) and looked up.
CAnimCurve* AnimCurve_Resolve(const RValue* args, int32_t i);

// The 27 layer_sequence_ builtins and sequence_instance_exists, appended to
// the layer group after the tile element builtins.
void Sequence_RegisterLayerBuiltins();

// sequence_instance_override_object, and its registration (in the resource
// group, in the sequence family's place).
void F_SequenceInstanceOverrideObject(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void Sequence_RegisterOverrideBuiltin();

class CSequence;
// A sequence argument: a struct value must be a sequence of the table, a
// string names one, any other value is a sequence index or reference
// (reported when outside the table); null when none.
CSequence* Sequence_Resolve(const RValue* args, int32_t i);

// The sequence_ builtins, in their order in the resource group.
void Sequence_RegisterBuiltins();

class CSequenceBaseTrack;
// A track argument: a struct value must be a track (else null); any other
// value is a track id.
CSequenceBaseTrack* SequenceTrack_Resolve(const RValue* args, int32_t i);
