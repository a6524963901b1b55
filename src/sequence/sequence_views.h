#pragma once
// What scripts see of sequence objects: each is a struct with a class name,
// a prototype shared by its class and a fixed table of accessor properties
// (view_access.h gives the convention). The constructors install the views
// of sequences, stores, instances, keyframes, keys and evaluation nodes; a
// track's view depends on its kind and is installed by its creator.
#include <vector>

class CSequence;
class CSequenceInstance;
class CSequenceBaseTrack;
class CKeyFrameStore;
class CTrackKeyBase;
class Keyframe;
class TrackEvalNode;
struct KKObjectBase;

void Sequence_InitProperties(CSequence* sequence);
void SequenceInstance_InitProperties(CSequenceInstance* instance);
// The store's own "keyframes" member (it has no prototype table).
void KeyframeStore_InitProperties(CKeyFrameStore* store);
void Keyframe_InitProperties(Keyframe* keyframe);
void TrackEvalNode_InitProperties(TrackEvalNode* node);

// The keyframes of the store replaced by these, in this order (capacity
// grows to a power of two, never shrinks); write barriers, store marked
// changed.
void KeyframeStore_SetKeyframes(CKeyFrameStore* store, const std::vector<KKObjectBase*>& keyframes);
