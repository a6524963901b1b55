#pragma once
// A copy of the animatable values of a skeleton: the base that an upper
// track mixes back to when it stops keying a property.
#include <vector>

#include "skelkit/skeleton.h"

namespace skelkit {

struct Pose {
  struct BoneValues {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
  };
  std::vector<BoneValues> bones;
  std::vector<Color> colors, darks;
  std::vector<Attachment*> attachments;
  std::vector<Slot*> drawOrder;

  void Capture(const Skeleton& skeleton);
};

}  // namespace skelkit
