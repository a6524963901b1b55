// The model's enable_compatibility method: the parts go once and for good
// from the 44-byte library vertex to the 36-byte standard vertex, whose one
// colour attribute carries the four bone influences as a byte each, the
// bone index in the low four bits and the weight reduced to 0..15 in the
// high four. The rig is first split into sub-rigs of at most 16 bones so
// that every index fits.
#include <cmath>
#include <cstring>

#include "game/common/script_struct.h"
#include "game/model/compatibility_packing.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(clamp);
TQL_BUILTIN(vertex_create_buffer_from_buffer);
TQL_BUILTIN(vertex_delete_buffer);
TQL_BUILTIN(vertex_freeze);
TQL_GLOBAL(mBuff);
TQL_GLOBAL(vBuff);
TQL_GLOBAL(compatibility);
TQL_GLOBAL(mBuffStdFormat);

using tql::Arg;

namespace {

constexpr double kRatio = 36.0 / 44.0;

}  // namespace

uint8_t Compatibility_PackInfluence(uint8_t bone, uint8_t weight) {
  const double reduced = std::round(weight * 15.0 / 255.0);
  return static_cast<uint8_t>(static_cast<int64_t>(std::round(bone + 16 * reduced)));
}

void Compatibility_PackPart(const uint8_t* source, int32_t size, uint8_t* target) {
  for (int32_t i = 0; i + mesh::kVertexBytes <= size; i += mesh::kVertexBytes) {
    uint8_t* out = target + std::lround(i * kRatio);
    std::memcpy(out, source + i, 32);
    for (int k = 0; k < 4; ++k)
      out[32 + k] = Compatibility_PackInfluence(source[i + 36 + k], source[i + 40 + k]);
  }
}

int32_t Compatibility_PackedSize(int32_t size) {
  return static_cast<int32_t>(std::lround(size * kRatio));
}

// (maxBones, extraBones), clamped so that no sub-rig lists more than 16
// bones. A converted model is refused with its line.
TQL_SCRIPT(tql_Method_pmf_model_enable_compatibility) {
  ScriptFrame frame("tql_Method_pmf_model_enable_compatibility");
  RValue_AssignUndefined(&result);
  const RValue maxBones = tql::CallBuiltin(builtin_clamp, {Arg(argc, args, 0), RValue(1), RValue(16)});
  const RValue extraBones =
      tql::CallBuiltin(builtin_clamp, {Arg(argc, args, 1), RValue(0), RValue(16 - tql::Real(maxBones))});
  if (tql::Truthy(tql::SelfMember(self, global_compatibility))) {
    mesh::DebugLine("Error: Cannot modify compatibility model");
    return result;
  }
  RValue partitionResult;
  RValue* partitionArgs[2] = {const_cast<RValue*>(&maxBones), const_cast<RValue*>(&extraBones)};
  tql_Method_pmf_model_partition_rig(self, other, partitionResult, 2, partitionArgs);
  tql::SetSelfMember(self, global_compatibility, RValue(true));

  std::vector<mesh::Part> parts;
  RValue mbuff = tql::SelfMember(self, global_mBuff);
  RValue vbuff = tql::SelfMember(self, global_vBuff);
  if (!mesh::Parts(mbuff, &parts)) return result;
  const RValue format = tql::Global(global_mBuffStdFormat);
  for (size_t m = 0; m < parts.size(); ++m) {
    const auto slot = static_cast<int32_t>(m);
    const IBuffer* source = parts[m].buffer;
    const int32_t target = Buffer_Create(Compatibility_PackedSize(source->size), buffer_fixed, 1);
    IBuffer* packed = Buffer_Get(target);
    Compatibility_PackPart(source->data, source->size, packed->data);
    packed->usedSize = packed->size;
    tql::CallBuiltin(builtin_buffer_delete, {RValue(parts[m].index)});
    tql::CallBuiltin(builtin_vertex_delete_buffer, {tql::Element(vbuff, slot)});
    tql::SetElement(mbuff, slot, RValue(target));
    const RValue vertices =
        tql::CallBuiltin(builtin_vertex_create_buffer_from_buffer, {RValue(target), format});
    tql::CallBuiltin(builtin_vertex_freeze, {vertices});
    tql::SetElement(vbuff, slot, vertices);
  }
  return result;
}
