// Rig documents from any bytes, read over the test rig's atlas; a document
// that reads is then used as a drawing would use it: every outfit worn,
// every motion played and mixed on two tracks with its cues sent, the world
// transform, every piece's world vertices, bounds and clipping. The
// sanitizers watch the reader over raw bytes and the kit over whatever
// shapes of data the reader lets through.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "skelkit/animation.h"
#include "skelkit/attachments.h"
#include "skelkit/bounds.h"
#include "skelkit/clipper.h"
#include "skelkit/json_reader.h"
#include "skelkit/rig_fixture.h"
#include "skelkit/skeleton.h"
#include "skelkit/skin.h"
#include "skelkit/tracks.h"

namespace {

void Heard(skelkit::TrackSet& tracks, skelkit::TrackEntry&, const skelkit::Event&) {
  // As a script might: change the tracks while cues are being sent.
  tracks.SetEmptyAnimation(1, 0.1f);
}

void Draw(skelkit::Skeleton& s, skelkit::Clipper& clipper) {
  std::vector<float> world;
  for (skelkit::Slot* slot : s.drawOrder) {
    skelkit::Attachment* a = slot->attachment;
    if (!a) {
      clipper.ClipEnd(*slot);
      continue;
    }
    if (a->kind == skelkit::AttachmentKind::Region) {
      world.resize(8);
      static_cast<skelkit::RegionAttachment*>(a)->ComputeWorldVertices(*slot->bone, world.data(), 0, 2);
      static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
      if (clipper.IsClipping()) {
        clipper.ClipTriangles(world.data(), kQuad, 6, static_cast<skelkit::RegionAttachment*>(a)->uvs, 2);
      }
    } else if (a->kind == skelkit::AttachmentKind::Clipping) {
      clipper.ClipStart(*slot, static_cast<skelkit::ClippingAttachment*>(a));
    } else {
      auto* v = static_cast<skelkit::VertexAttachment*>(a);
      world.resize(size_t(v->worldVerticesLength));
      v->ComputeWorldVertices(*slot, 0, v->worldVerticesLength, world.data(), 0, 2);
      if (a->kind == skelkit::AttachmentKind::Mesh && clipper.IsClipping()) {
        auto* m = static_cast<skelkit::MeshAttachment*>(a);
        clipper.ClipTriangles(world.data(), m->triangles.data(), int(m->triangles.size()), m->uvs.data(), 2);
      }
    }
    clipper.ClipEnd(*slot);
  }
  clipper.ClipEnd();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const rig_fixture::Rig rig = rig_fixture::LoadSmall();
  if (!rig.atlas) std::abort();
  skelkit::SkeletonJson reader(rig.atlas.get());
  auto rigData = skelkit::ReadSkeletonJson(reader, reinterpret_cast<const char*>(data), size);
  if (!rigData) {
    if (reader.error.empty()) std::abort();
    return 0;
  }
  skelkit::SetYDown(size % 2 == 0);
  skelkit::Skeleton skeleton(rigData.get());
  skelkit::MixTable table(rigData.get());
  table.defaultMix = 0.2f;
  skelkit::TrackSet tracks(&table);
  tracks.listener = Heard;
  skelkit::BoundsSet bounds;
  skelkit::Clipper clipper;
  std::vector<skelkit::Skin*> skins{nullptr};
  for (const auto& skin : rigData->skins) skins.push_back(skin.get());
  size_t turn = 0;
  for (const auto& animation : rigData->animations) {
    skeleton.SetSkin(skins[turn++ % skins.size()]);
    skeleton.SetSlotsToSetupPose();
    tracks.SetAnimation(0, animation.get(), true);
    tracks.SetAnimation(1, animation.get(), false);
    for (int step = 0; step < 4; ++step) {
      tracks.Update(0.3f);
      tracks.Apply(skeleton);
      skeleton.UpdateWorldTransform();
      bounds.Update(skeleton, true);
      bounds.ContainsPoint(0, 0);
      bounds.IntersectsSegment(-100, -100, 100, 100);
      Draw(skeleton, clipper);
    }
  }
  tracks.ClearTracks();
  skeleton.SetToSetupPose();
  skeleton.UpdateWorldTransform();
  Draw(skeleton, clipper);
  skelkit::SetYDown(false);
  return 0;
}
