// The texture builtins that bind and measure textures by id or page entry:
// texture_set_stage and the texel sizes.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/values/value.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "platform/gpu/types.h"

namespace {

// A texture id below the table's size, or a registered page entry's
// texture; -1 for none or anything else.
int TextureIdOf(int64_t value, bool* pageEntry) {
  TextureHandleRef ref;
  *pageEntry = false;
  if (!TextureHandle_Resolve(value, GR_Texture_Count(), &ref)) return -1;
  *pageEntry = ref.entry != nullptr;
  return ref.id;
}

void F_SetStage(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  Shader_SetTextureStage(Arg_GetInt32(args, 0), Arg_GetNumberOrPointer(args, 1));
}

void TexelSize(RValue& result, RValue* args, bool width) {
  bool pageEntry = false;
  const int id = TextureIdOf(Arg_GetNumberOrPointer(args, 0), &pageEntry);
  const TextureEntry* e = id >= 0 ? GR_Texture_Lookup(id) : nullptr;
  RValue_AssignReal(&result, e ? (width ? e->texelWidth : e->texelHeight) : 1.0);
}

void F_TexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TexelSize(result, args, true);
}
void F_TexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TexelSize(result, args, false);
}

}  // namespace

void Shader_SetTextureStage(int stage, int64_t textureValue) {
  bool pageEntry = false;
  const int id = TextureIdOf(textureValue, &pageEntry);
  GR_Batch_Flush();
  if (stage < 0 || stage >= gpu::kTextureStages) return;
  D3DTexture* texture =
      id >= 0 && GR_Texture_Prepare(id, false, false, false, true) ? GR_Texture_GetD3D(id) : nullptr;
  // A page whose texture is not ready leaves the stage as it is.
  if (!texture && pageEntry) return;
  GR_D3D_SetTexture(stage, texture);
}

void TextureStage_RegisterBuiltins() {
  Code_Function_Add("texture_set_stage", F_SetStage, 2);
  Code_Function_Add("texture_get_texel_width", F_TexelWidth, 1);
  Code_Function_Add("texture_get_texel_height", F_TexelHeight, 1);
}
