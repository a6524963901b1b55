// The rig document reader: outfits (skins) and their pieces (attachments).
#include <cmath>

#include "skelkit/atlas.h"
#include "skelkit/json_context.h"
#include "skelkit/skin.h"

namespace skelkit {
namespace json {

namespace {

constexpr size_t kMaxVertices = 65536;  // triangle indexes are 16 bits

void ReadWeighted(json_object* list, const SkeletonData& data, const std::string& where,
                  VertexAttachment* a) {
  const size_t n = Length(list);
  if (n > kMaxVertices) Fail(where, "\"weighted\" has more than 65536 vertices");
  for (size_t i = 0; i < n; ++i) {
    const std::string at = where + " vertex " + std::to_string(i);
    json_object* influences = json_object_array_get_idx(list, i);
    if (!influences || !json_object_is_type(influences, json_type_array) ||
        json_object_array_length(influences) == 0) {
      Fail(at, "should be a list of one or more influences");
    }
    const size_t count = json_object_array_length(influences);
    a->bones.push_back(int(count));
    for (size_t k = 0; k < count; ++k) {
      json_object* f = Element(influences, k, at);
      const std::string bone = Name(f, "joint", at);
      const BoneData* b = data.FindBone(bone);
      if (!b) Fail(at, "\"joint\" names an unknown joint " + Quote(bone));
      float x = 0, y = 0;
      Pair(f, "position", at, &x, &y);
      const float weight = RequiredNumber(f, "weight", at);
      a->bones.push_back(b->index);
      a->vertices.insert(a->vertices.end(), {x, y, weight});
    }
  }
  a->worldVerticesLength = int(n * 2);
}

}  // namespace

void ReadVertices(json_object* piece, const SkeletonData& data, const std::string& where,
                  VertexAttachment* a) {
  json_object* plain = Array(piece, "vertices", where, false);
  json_object* weighted = Array(piece, "weighted", where, false);
  if ((plain != nullptr) == (weighted != nullptr)) Fail(where, "needs either \"vertices\" or \"weighted\"");
  if (weighted) return ReadWeighted(weighted, data, where, a);
  const size_t n = Length(plain);
  if (n % 2 != 0) Fail(where, "\"vertices\" should hold x, y pairs");
  if (n / 2 > kMaxVertices) Fail(where, "\"vertices\" has more than 65536 vertices");
  a->vertices.reserve(n);
  for (size_t i = 0; i < n; ++i) a->vertices.push_back(NumberAt(plain, i, where + " \"vertices\""));
  a->worldVerticesLength = int(n);
}

namespace {

const AtlasRegion* FindImage(const Atlas* atlas, const std::string& image, const std::string& where) {
  const AtlasRegion* region = atlas ? atlas->FindRegion(image) : nullptr;
  if (!region) Fail(where, "\"image\" names " + Quote(image) + ", which the atlas does not hold");
  return region;
}

std::shared_ptr<Attachment> ReadRegion(json_object* p, const std::string& name, const Atlas* atlas,
                                       const std::string& where) {
  auto a = std::make_shared<RegionAttachment>(name);
  a->path = Text(p, "image", where, false, name);
  const AtlasRegion* region = FindImage(atlas, a->path, where);
  a->width = float(region->originalWidth);
  a->height = float(region->originalHeight);
  Pair(p, "position", where, &a->x, &a->y);
  a->rotation = Number(p, "angle", where, 0);
  Pair(p, "scale", where, &a->scaleX, &a->scaleY);
  Pair(p, "size", where, &a->width, &a->height);
  a->color = Colour(p, "colour", where, Color{}, true);
  a->SetRegion(region);
  return a;
}

std::shared_ptr<Attachment> ReadMesh(json_object* p, const std::string& name, const SkeletonData& data,
                                     const Atlas* atlas, const std::string& where) {
  auto a = std::make_shared<MeshAttachment>(name);
  a->path = Text(p, "image", where, false, name);
  a->region = FindImage(atlas, a->path, where);
  a->color = Colour(p, "colour", where, Color{}, true);
  ReadVertices(p, data, where, a.get());
  const size_t vertexCount = size_t(a->worldVerticesLength / 2);
  json_object* uvs = Array(p, "uvs", where, true);
  if (Length(uvs) != vertexCount * 2) {
    Fail(where, "\"uvs\" holds " + std::to_string(Length(uvs)) + " numbers for " +
                    std::to_string(vertexCount) + " vertices");
  }
  for (size_t i = 0; i < Length(uvs); ++i) a->regionUVs.push_back(NumberAt(uvs, i, where + " \"uvs\""));
  json_object* triangles = Array(p, "triangles", where, true);
  const size_t n = Length(triangles);
  if (n == 0 || n % 3 != 0) Fail(where, "\"triangles\" should hold whole triangles");
  for (size_t i = 0; i < n; ++i) {
    json_object* v = json_object_array_get_idx(triangles, i);
    if (!v || !json_object_is_type(v, json_type_int))
      Fail(where, "\"triangles\" holds a value that is not an index");
    const int64_t index = json_object_get_int64(v);
    if (index < 0 || uint64_t(index) >= vertexCount) {
      Fail(where, "triangle index " + std::to_string(index) + " is past the " + std::to_string(vertexCount) +
                      " vertices");
    }
    a->triangles.push_back(uint16_t(index));
  }
  a->UpdateUVs();
  return a;
}

std::shared_ptr<Attachment> ReadPolygon(json_object* p, const std::string& name, const SkeletonData& data,
                                        bool clipping, const std::string& where) {
  std::shared_ptr<VertexAttachment> a;
  if (clipping) {
    auto clip = std::make_shared<ClippingAttachment>(name);
    const std::string until = Text(p, "until", where, false);
    if (!until.empty()) {
      clip->endSlot = data.FindSlot(until);
      if (!clip->endSlot) Fail(where, "\"until\" names an unknown layer " + Quote(until));
    }
    a = clip;
  } else {
    a = std::make_shared<BoundingBoxAttachment>(name);
  }
  ReadVertices(p, data, where, a.get());
  if (a->worldVerticesLength < 6) Fail(where, "a polygon needs three or more vertices");
  return a;
}

void ReadSkin(json_object* list, size_t i, const Atlas* atlas, SkeletonData* data) {
  const auto [s, name, where] =
      Named(list, i, "outfits", "outfit", [&](auto& n) { return data->FindSkin(n); });
  auto skin = std::make_unique<Skin>(name);
  json_object* pieces = Array(s, "pieces", where, false);
  for (size_t k = 0; k < Length(pieces); ++k) {
    json_object* p = Element(pieces, k, where + " \"pieces\"");
    const std::string pieceName = Name(p, "name", where + " piece " + std::to_string(k));
    const std::string at = where + " piece " + Quote(pieceName);
    const std::string slotName = Name(p, "layer", at);
    const SlotData* slot = data->FindSlot(slotName);
    if (!slot) Fail(at, "\"layer\" names an unknown layer " + Quote(slotName));
    if (skin->GetAttachment(slot->index, pieceName)) Fail(at, "the name is used twice on its layer");
    const std::string kind = Name(p, "kind", at);
    std::shared_ptr<Attachment> a;
    if (kind == "region") {
      a = ReadRegion(p, pieceName, atlas, at);
    } else if (kind == "mesh") {
      a = ReadMesh(p, pieceName, *data, atlas, at);
    } else if (kind == "box" || kind == "clip") {
      a = ReadPolygon(p, pieceName, *data, kind == "clip", at);
    } else {
      Fail(at, "\"kind\" " + Quote(kind) + " is not region, mesh, box or clip");
    }
    skin->SetAttachment(slot->index, pieceName, std::move(a));
  }
  data->skins.push_back(std::move(skin));
}

}  // namespace

void ReadSkins(json_object* root, const Atlas* atlas, SkeletonData* data) {
  json_object* list = Array(root, "outfits", "rig", false);
  for (size_t i = 0; i < Length(list); ++i) ReadSkin(list, i, atlas, data);
  const std::string fallback = Text(root, "defaultOutfit", "rig", false);
  if (fallback.empty()) return;
  data->defaultSkin = data->FindSkin(fallback);
  if (!data->defaultSkin) Fail("rig", "\"defaultOutfit\" names an unknown outfit " + Quote(fallback));
}

}  // namespace json
}  // namespace skelkit
