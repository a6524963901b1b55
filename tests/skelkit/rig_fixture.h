#pragma once
// Test rigs made in code: a small rig with every kind of piece (region,
// weighted mesh, bounding box, clipping polygon), two outfits, three motions
// with cues; and chains of any size for benchmarks.
#include <memory>
#include <string>

#include "skelkit/atlas.h"
#include "skelkit/data.h"

namespace rig_fixture {

// The small rig. Joints root > hip > torso > head; layers in draw order
// mask (clip until body), cape (weighted mesh over hip and torso), body
// (region, rotated in the page), head (region), hitbox (box on root).
// Outfits "default" (the default) and "alt" (another head). Motions "walk"
// (1 s: hip moves 0 -> 10 in x, cues "step" at 0.25 and 0.75), "wave" (1 s:
// torso angle 90, head hidden from 0.5, body colour red) and "spin" (2 s:
// head angle 0 -> 360, head drawn first from 1 s).
std::string AtlasText();
std::string RigJson();

// `bones` joints in a chain, each moved and turned by the one motion "move"
// (1 s), and `regions` region pieces spread over them.
std::string ChainAtlasText();
std::string ChainRigJson(int bones, int regions);

struct Rig {
  std::unique_ptr<skelkit::Atlas> atlas;
  std::unique_ptr<skelkit::SkeletonData> data;
  std::string error;  // why atlas or data is missing
};
// Reads the texts.
Rig Load(const std::string& atlasText, const std::string& rigJson);
Rig LoadSmall();

}  // namespace rig_fixture
