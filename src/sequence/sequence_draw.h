#pragma once
// Drawing sequence elements: the evaluation tree of the last update walked
// beside the track lists, each node's matrix multiplied onto the world
// matrix, each track drawn by its kind (sprite frames, nested sequences,
// stencil clip masks, the instances the sequence drives, particle systems,
// clipped text).
#include <cstdint>

struct CLayer;
struct CLayerSequenceElement;

// One element of a layer, re-evaluated first when its change flags are set.
// A Draw event an instance track runs may destroy the element, its layer or
// its instance: the rest of the element is then not drawn.
void Sequence_DrawElement(const CLayer* layer, CLayerSequenceElement* element);

// Clip masks being drawn (0 outside every clip-mask track), and clipped
// texts whose stencil rectangles are in place.
int32_t Sequence_ClipMaskDepth();
int32_t Sequence_TextClipDepth();

// The frame a graphic key shows for a computed frame d of a sprite of
// `images` images without a sequence: negative values count back from the
// end, values past the end wrap.
int32_t SequenceDraw_WrapFrame(float d, int32_t images);
