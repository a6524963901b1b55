// The model's partition_rig method: the rig's bones are grouped into
// sub-rigs of maxBones, each sub-rig lists the bones its vertices use (at
// most maxBones + extraBones, the most heavily weighted first), and every
// part is split into one part per sub-rig that its triangles fall into,
// with bone indices made local to that list and the remaining weights
// scaled to 255. Drawing then uploads only a part's sub-rig.
//
// A vertex counts for the sub-rig of its first bone; a triangle goes to the
// sub-rig of its first vertex's first bone. The parts' bytes are worked on
// directly; the bone lists use the runtime's own priority queue, so bones
// of equal weight come out in the order a script's queue gives them.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ds/collections/ds_priority.h"
#include "game/common/script_struct.h"
#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_list_size);
TQL_BUILTIN(vertex_delete_buffer);
TQL_GLOBAL(rig);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(bindMap);
TQL_GLOBAL(boneNum);
TQL_GLOBAL(mBuff);
TQL_GLOBAL(vBuff);
TQL_GLOBAL(texPack);
TQL_GLOBAL(vis);
TQL_GLOBAL(subRigs);
TQL_GLOBAL(subRigIndex);
TQL_GLOBAL(partitioned);
TQL_GLOBAL(compatibility);

using tql::Arg;

namespace {

constexpr int32_t kBones = 36;  // the four bone indices, then the four weights

RValue Field(const RValue& target, const CompiledCodeRef& name) {
  RValue out;
  Variable_GetOnTarget(&target, name.id, kNoArrayIndex, &out, false, false);
  return out;
}

int32_t Length(const RValue& array) {
  return tql::IsArray(array) ? array.array->length : 0;
}

// Bone -> sub-rig: bones fill sub-rigs 0, 1, 2 ... maxBones at a time, in
// the order they are met as children of the nodes taken in list order.
std::vector<int32_t> AssignBones(const RValue& rigValue, int32_t boneNum, double maxBones) {
  std::vector<int32_t> table(static_cast<size_t>(boneNum), 0);
  const RValue list = Field(rigValue, global_nodeList);
  const RValue bindMap = Field(rigValue, global_bindMap);
  const double nodeNum = tql::CallBuiltinReal(builtin_ds_list_size, {list});
  int32_t current = 0;
  double counter = 0;
  for (double i = 0; i < nodeNum; ++i) {
    const RValue node = tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(i)});
    const RValue children = tql::Element(node, 6);
    for (int32_t c = 0; c < Length(children); ++c) {
      const double bone =
          tql::CallBuiltinReal(builtin_ds_list_find_value, {bindMap, tql::Element(children, c)});
      if (tql::Less(bone, 0)) continue;
      const auto b = static_cast<size_t>(bone);
      if (b < table.size()) table[b] = current;
      if (!tql::Less(++counter, maxBones)) {
        ++current;
        counter = 0;
      }
    }
  }
  return table;
}

// The sub-rig a bone index of a vertex belongs to. A bone the rig does not
// have counts for sub-rig 0, as a bone the assignment never reaches does.
int32_t SubRigOf(const std::vector<int32_t>& table, uint8_t bone) {
  return bone < table.size() ? table[bone] : 0;
}

// Per sub-rig, the bones its vertices use, each with the largest weight it
// is used with, taken highest first up to the limit.
std::vector<std::vector<int32_t>> BoneLists(const std::vector<mesh::Part>& parts,
                                            const std::vector<int32_t>& table, int32_t subRigNum,
                                            double limit) {
  // Each queue's weights are mirrored per bone byte, so that a bone's
  // priority is found without a search; the queue is touched only when a
  // bone arrives or its weight grows.
  std::vector<CDS_Priority> queues(static_cast<size_t>(subRigNum));
  std::vector<std::array<int16_t, 256>> best(static_cast<size_t>(subRigNum));
  for (auto& weights : best) weights.fill(-1);
  for (const mesh::Part& p : parts) {
    const IBuffer* b = p.buffer;
    for (int32_t j = 0; j + mesh::kVertexBytes <= b->size; j += mesh::kVertexBytes) {
      const uint8_t* v = b->data + j + kBones;
      const auto sub = static_cast<size_t>(SubRigOf(table, v[0]));
      for (int k = 0; k < 4; ++k) {
        int16_t& known = best[sub][v[k]];
        if (known >= v[4 + k]) continue;
        const RValue bone(static_cast<double>(v[k])), weight(static_cast<double>(v[4 + k]));
        if (known < 0) {
          queues[sub].Add(&bone, &weight);
        } else {
          queues[sub].ChangePriority(&bone, &weight);
        }
        known = v[4 + k];
      }
    }
  }
  std::vector<std::vector<int32_t>> lists(static_cast<size_t>(subRigNum));
  for (size_t l = 0; l < lists.size(); ++l) {
    const auto n = static_cast<int32_t>(std::min(limit, static_cast<double>(queues[l].Size())));
    for (int32_t o = 0; o < n; ++o) {
      RValue bone;
      queues[l].DeleteMax(&bone);
      lists[l].push_back(static_cast<int32_t>(bone.real));
    }
  }
  return lists;
}

int32_t LocalIndex(const std::vector<int32_t>& list, uint8_t bone) {
  for (auto i = static_cast<int32_t>(list.size()) - 1; i >= 0; --i)
    if (list[static_cast<size_t>(i)] == bone) return i;
  return -1;
}

// One copied triangle's bones made local to the list. A bone that is not in
// the list loses its influence: in the first slot the index of the last
// first bone found in this triangle stands in and the weight stays; in the
// other slots index and weight become 0. The weights left are scaled to 255.
void Localise(uint8_t* triangle, const std::vector<int32_t>& list) {
  int32_t previous = 0;
  for (int h = 0; h < 3; ++h) {
    uint8_t* v = triangle + h * mesh::kVertexBytes + kBones;
    int32_t c[4];
    double w[4];
    for (int k = 0; k < 4; ++k) {
      c[k] = LocalIndex(list, v[k]);
      w[k] = (k == 0 || c[k] >= 0) ? v[4 + k] : 0;
    }
    double scale = (w[0] + w[1] + w[2] + w[3]) / 255;
    if (tql::Equal(scale, 0)) scale = 1;
    v[0] = static_cast<uint8_t>(c[0] < 0 ? previous : c[0]);
    for (int k = 1; k < 4; ++k) v[k] = static_cast<uint8_t>(c[k] < 0 ? 0 : c[k]);
    for (int k = 0; k < 4; ++k) v[4 + k] = static_cast<uint8_t>(static_cast<int64_t>(w[k] / scale));
    if (c[0] >= 0) previous = c[0];
  }
}

template <typename T>
RValue Reals(const std::vector<T>& values) {
  RValue array;
  RValueArray* items = RValue_NewArray(&array, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) items->items[i].real = values[i];
  return array;
}

// A new fixed buffer of alignment 1 holding the bytes.
double NewPart(const std::vector<uint8_t>& bytes) {
  const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
  IBuffer* b = Buffer_Get(index);
  if (b && !bytes.empty()) {
    std::memcpy(b->data, bytes.data(), bytes.size());
    b->usedSize = static_cast<int32_t>(bytes.size());
  }
  return index;
}

}  // namespace

// (maxBones, extraBones): -1 when the rig needs fewer than two sub-rigs;
// otherwise undefined. A converted or already partitioned model is left as
// it is, with its line.
TQL_SCRIPT(tql_Method_pmf_model_partition_rig) {
  ScriptFrame frame("tql_Method_pmf_model_partition_rig");
  RValue_AssignUndefined(&result);
  if (tql::Truthy(tql::SelfMember(self, global_compatibility))) {
    mesh::DebugLine("Error: Cannot modify compatibility model");
    return result;
  }
  if (tql::Truthy(tql::SelfMember(self, global_partitioned))) {
    mesh::DebugLine("Error in script partition_rig: Model has already been partitioned");
    return result;
  }
  const double maxBones = tql::Real(Arg(argc, args, 0));
  const double extraBones = tql::Real(Arg(argc, args, 1));
  const RValue rigValue = tql::SelfMember(self, global_rig);
  const double boneNum = tql::Real(Field(rigValue, global_boneNum));
  const double subRigCount = std::ceil(boneNum / maxBones);
  if (!tql::Greater(subRigCount, 1)) return mesh::Refused(result);
  std::vector<mesh::Part> parts;
  const RValue mbuff = tql::SelfMember(self, global_mBuff);
  if (!mesh::Parts(mbuff, &parts)) return result;
  const auto subRigNum = static_cast<int32_t>(subRigCount);
  const std::vector<int32_t> table = AssignBones(rigValue, static_cast<int32_t>(boneNum), maxBones);
  const std::vector<std::vector<int32_t>> lists = BoneLists(parts, table, subRigNum, maxBones + extraBones);

  // Each part's triangles sorted into one byte run per sub-rig; a tail of
  // less than a triangle is left behind.
  const RValue texPack = tql::SelfMember(self, global_texPack);
  const RValue vis = tql::SelfMember(self, global_vis);
  const RValue vbuff = tql::SelfMember(self, global_vBuff);
  const int32_t texNum = std::min(Length(texPack), static_cast<int32_t>(parts.size()));
  std::vector<double> newParts, newTextures, newSubRigs;
  std::vector<RValue> newVis;
  for (size_t l = 0; l < parts.size(); ++l) {
    const IBuffer* source = parts[l].buffer;
    std::vector<std::vector<uint8_t>> runs(static_cast<size_t>(subRigNum));
    for (int32_t o = 0; o + mesh::kTriangleBytes <= source->size; o += mesh::kTriangleBytes) {
      const auto sub = static_cast<size_t>(SubRigOf(table, source->data[o + kBones]));
      std::vector<uint8_t>& run = runs[sub];
      const size_t at = run.size();
      run.insert(run.end(), source->data + o, source->data + o + mesh::kTriangleBytes);
      Localise(run.data() + at, lists[sub]);
    }
    // A model without textures gives its new parts none (-1).
    const double texture = texNum > 0 ? tql::ElementReal(texPack, static_cast<int32_t>(l) % texNum) : -1;
    for (int32_t s = 0; s < subRigNum; ++s) {
      if (runs[static_cast<size_t>(s)].empty()) continue;
      newParts.push_back(NewPart(runs[static_cast<size_t>(s)]));
      newTextures.push_back(texture);
      newVis.push_back(tql::Element(vis, static_cast<int32_t>(l)));
      newSubRigs.push_back(s);
    }
    tql::CallBuiltin(builtin_buffer_delete, {RValue(parts[l].index)});
    tql::CallBuiltin(builtin_vertex_delete_buffer, {tql::Element(vbuff, static_cast<int32_t>(l))});
  }

  RValue subRigLists;
  RValue_NewArray(&subRigLists, subRigNum);
  for (int32_t l = 0; l < subRigNum; ++l)
    tql::SetElement(subRigLists, l, Reals(lists[static_cast<size_t>(l)]));
  RValue visArray;
  RValue_NewArray(&visArray, static_cast<int32_t>(newVis.size()));
  for (size_t k = 0; k < newVis.size(); ++k) tql::SetElement(visArray, static_cast<int32_t>(k), newVis[k]);
  tql::SetSelfMember(self, global_subRigs, subRigLists);
  tql::SetSelfMember(self, global_subRigIndex, Reals(newSubRigs));
  tql::SetSelfMember(self, global_mBuff, Reals(newParts));
  tql::SetSelfMember(
      self, global_vBuff,
      tql::CallScript(tql_Script_vbuff_create_from_mbuff, {tql::SelfMember(self, global_mBuff)}));
  tql::SetSelfMember(self, global_texPack, Reals(newTextures));
  tql::SetSelfMember(self, global_vis, visArray);
  tql::SetSelfMember(self, global_partitioned, RValue(true));
  return result;
}
