// Drawing a model in a pose: each part's frozen vertex buffer as a triangle
// list with its texture, the pose's bones uploaded to the current shader
// first. On that path the game's hide flags keep single parts from being
// drawn; without a pose or a shader every part goes through vbuff_draw.
#include "game/common/script_constants.h"
#include "game/import/import_scripts.h"
#include "game/model/model_scripts.h"
#include "game/model/pmf_model.h"
#include "game/sample/sample_scripts.h"

TQL_STRING(kJakhide, "jakhide");

TQL_BUILTIN(array_length);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(shader_current);
TQL_BUILTIN(variable_global_exists);
TQL_BUILTIN(sprite_get_texture);
TQL_BUILTIN(vertex_submit);
TQL_GLOBAL(jakhide);
TQL_GLOBAL(PMFtempSample);

namespace {

constexpr int kTriangleList = 4;

// The runtime's comparison of two values: -1, 0 (equal), 1, or -2.
int32_t Order(const RValue& a, const RValue& b) {
  return RValue_Compare(&a, &b, Math_Epsilon(), false);
}

// The game hides part i when its global jakhide is an array whose element i
// compares equal to true (true, or a number within the epsilon of 1).
bool Hidden(int32_t part) {
  const RValue exists = tql::CallBuiltin(builtin_variable_global_exists, {kJakhide});
  if (!tql::Truthy(exists) || global_jakhide.id < 0) return false;
  const RValue* flags = KKObjectBase_FindVarRef(Object_GlobalObject(), global_jakhide.id);
  if (!flags || !tql::IsArray(*flags) || flags->array->length - 1 < part) return false;
  return Order(flags->array->items[part], RValue(true)) == 0;
}

// Part i's texture: entry i mod the pack's length, -1 for an empty pack or
// an entry below 0.
RValue PartTexture(const RValue& pack, int32_t texNum, int32_t part) {
  if (texNum <= 0) return RValue(-1);
  const RValue& sprite = tql::Element(pack, part % texNum);
  const int32_t order = Order(sprite, RValue(0.0));
  if (order != 0 && order != 1) return RValue(-1);
  return tql::CallBuiltin(builtin_sprite_get_texture, {sprite, RValue(0)});
}

int32_t Length(const RValue& array) {
  return static_cast<int32_t>(tql::CallBuiltinReal(builtin_array_length, {array}));
}

// Copies the bones of a sub-rig, in its local order, into the scratch
// sample (which grows when a sub-rig has more than 16 bones) and uploads it.
void UploadSubRig(const RValue& shader, const RValue& sample, const RValue& bones) {
  RValue scratch = tql::Global(global_PMFtempSample);
  const int32_t count = Length(bones);
  for (int32_t j = 0; j < count; ++j) {
    const double from = tql::ElementReal(bones, j) * 8;
    tql::CallBuiltin(builtin_array_copy, {scratch, RValue(j * 8), sample, RValue(from), RValue(8)});
  }
  tql::CallScript(tql_Script_sample_set_uniform, {shader, scratch});
}

void SubmitPosed(CInstance* self, const RValue& vbuff, int32_t num, const RValue& shader,
                 const RValue& sample) {
  const RValue subRigs = model::Get(self, model::kSubRigs);
  const RValue subRigIndex = model::Get(self, model::kSubRigIndex);
  const RValue pack = model::Get(self, model::kTexPack);
  const int32_t subRigNum = Length(subRigs);
  const int32_t texNum = Length(pack);
  RValue previous(-1.0);
  for (int32_t i = 0; i < num; ++i) {
    if (Hidden(i)) continue;
    if (subRigNum <= 1) {
      tql::CallScript(tql_Script_sample_set_uniform, {shader, sample});
    } else {
      const RValue sub = tql::Element(subRigIndex, i);
      if (Order(sub, previous) != 0) {
        UploadSubRig(shader, sample, tql::Element(subRigs, static_cast<int32_t>(tql::Real(sub))));
        previous = sub;
      }
    }
    const RValue texture = PartTexture(pack, texNum, i);
    tql::CallBuiltin(builtin_vertex_submit, {tql::Element(vbuff, i), RValue(kTriangleList), texture});
  }
}

}  // namespace

// ([sample]): with a sample and a shader set, the posed path; otherwise
// every part through vbuff_draw, hide flags not consulted.
TQL_SCRIPT(tql_Method_pmf_model_submit) {
  ScriptFrame frame("tql_Method_pmf_model_submit");
  RValue_AssignUndefined(&result);
  const RValue vbuff = model::Get(self, model::kVBuff);
  const int32_t num = Length(vbuff);
  if (num <= 0) return result;
  const RValue shader = tql::CallBuiltin(builtin_shader_current, {});
  if (argc >= 1 && tql::Real(shader) >= 0) {
    SubmitPosed(self, vbuff, num, shader, *args[0]);
    return result;
  }
  tql::CallScript(tql_Script_vbuff_draw, {vbuff, model::Get(self, model::kTexPack)});
  return result;
}
