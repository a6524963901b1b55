// The texture-page packer: the sprites of a texture pack placed best-fit on
// as few pages as a size limit allows, the pages drawn into new sprites, the
// parts' texture coordinates remapped onto them and the parts of each page
// joined into one buffer. Portrait sprites are turned on their side first,
// and every part is cut along whole texture units so that a repeating
// texture becomes one plain region.
//
// Texture coordinates address every texture of this runner from its top
// row (v = 0), pages included; a part whose sprite was turned has its
// coordinates turned the same quarter turn. The working queue is destroyed
// on every return; the free regions and placements live in the call's own
// memory.
#include <cmath>
#include <map>

#include "game/common/script_struct.h"
#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_priority_create);
TQL_BUILTIN(ds_priority_destroy);
TQL_BUILTIN(ds_priority_add);
TQL_BUILTIN(ds_priority_size);
TQL_BUILTIN(ds_priority_find_max);
TQL_BUILTIN(ds_priority_delete_max);
TQL_BUILTIN(ds_priority_find_priority);
TQL_BUILTIN(sprite_exists);
TQL_BUILTIN(sprite_get_width);
TQL_BUILTIN(sprite_get_height);
TQL_BUILTIN(sprite_get_texture);
TQL_BUILTIN(sprite_create_from_surface);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(draw_clear);
TQL_BUILTIN(draw_clear_alpha);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_alpha);
TQL_BUILTIN(draw_rectangle);
TQL_BUILTIN(draw_primitive_begin_texture);
TQL_BUILTIN(draw_vertex_texture);
TQL_BUILTIN(draw_primitive_end);
TQL_BUILTIN(texture_get_uvs);
TQL_BUILTIN(texture_get_width);
TQL_BUILTIN(texture_get_height);
TQL_BUILTIN(matrix_set);
TQL_BUILTIN(matrix_build_identity);
TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(gpu_set_blendmode);
TQL_BUILTIN(gpu_set_blendmode_ext);
TQL_BUILTIN(gpu_set_texrepeat);
TQL_BUILTIN(gpu_set_zwriteenable);
TQL_GLOBAL(chosenRegion);
TQL_GLOBAL(minH);
TQL_GLOBAL(spaceLeft);
TQL_GLOBAL(spaceUpper);
TQL_GLOBAL(spaceRight);
TQL_GLOBAL(spaceLower);
TQL_GLOBAL(spaceW);
TQL_GLOBAL(spaceH);
TQL_GLOBAL(newW);
TQL_GLOBAL(newH);
TQL_GLOBAL(texPadX);
TQL_GLOBAL(texPadY);
TQL_GLOBAL(uv);

using tql::Arg;
using tql::CallBuiltin;
using tql::Greater;
using tql::Less;

namespace {

constexpr double kWhite = 16777215;
const char* const kScript = "mbuff_combine_to_texpage";

double SpriteW(double sprite) {
  return tql::CallBuiltinReal(builtin_sprite_get_width, {RValue(sprite)});
}
double SpriteH(double sprite) {
  return tql::CallBuiltinReal(builtin_sprite_get_height, {RValue(sprite)});
}

// The render state both drawings start from: identity view and world, no
// culling, texels replacing the target's (alpha included), white at full alpha.
void ReplaceState() {
  CallBuiltin(builtin_matrix_set, {RValue(0.0), CallBuiltin(builtin_matrix_build_identity, {})});
  CallBuiltin(builtin_matrix_set, {RValue(2.0), CallBuiltin(builtin_matrix_build_identity, {})});
  CallBuiltin(builtin_gpu_set_cullmode, {RValue(0.0)});
  CallBuiltin(builtin_gpu_set_blendmode_ext, {RValue(2.0), RValue(1.0)});
  CallBuiltin(builtin_draw_set_colour, {RValue(kWhite)});
  CallBuiltin(builtin_draw_set_alpha, {RValue(1.0)});
}

RValue SpriteFromSurface(const RValue& surface, double w, double h) {
  return CallBuiltin(builtin_sprite_create_from_surface,
                     {surface, RValue(0.0), RValue(0.0), RValue(w), RValue(h), RValue(0.0), RValue(0.0),
                      RValue(0.0), RValue(0.0)});
}

RValue Placeholder() {
  const RValue surface = CallBuiltin(builtin_surface_create, {RValue(2.0), RValue(2.0)});
  CallBuiltin(builtin_surface_set_target, {surface});
  CallBuiltin(builtin_draw_clear, {RValue(kWhite)});
  CallBuiltin(builtin_surface_reset_target, {});
  RValue sprite = SpriteFromSurface(surface, 2, 2);
  CallBuiltin(builtin_surface_free, {surface});
  return sprite;
}

double Pow2(double x) {
  return std::pow(2.0, std::ceil(std::log2(x)));
}

// Each part's (u, v) becomes (v, 1 - u): the quarter turn that the turned
// sprite took, so every texel keeps its place on the texture.
void TurnUvs(const RValue& part) {
  tql::CallScript(tql_Script_mbuff_rotate_uvs, {part});
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(part, &parts)) return;
  IBuffer* b = parts[0].buffer;
  for (int32_t k = 0; k + mesh::kVertexBytes <= b->size; k += mesh::kVertexBytes)
    mesh::WriteF32(b, k + mesh::kUvOffset + 4, 1 - mesh::ReadF32(b, k + mesh::kUvOffset + 4));
}

struct Region {
  double left, upper, right, lower;
  double W() const { return right - left; }
  double H() const { return lower - upper; }
};
struct Placement {
  double sprite, page, x, y;
};
struct Page {
  double w = 0, h = 0;
  std::vector<Region> free;
};

// The placement of steps 4 and 5 and the working values it leaves on self.
class Packer {
 public:
  Packer(double pad, double limit, bool pow2) : pad_(pad), limit_(limit), pow2_(pow2) {}

  void Place(double sprite) {
    const double w = SpriteW(sprite) + 2 * pad_, h = SpriteH(sprite) + 2 * pad_;
    chosen_ = -1;
    minH_ = 9999;
    size_t s = 0;
    for (; s < pages_.size(); ++s) {
      BestFit(pages_[s], w, h);
      if (chosen_ >= 0 || Grow(s, w, h)) break;
    }
    if (chosen_ < 0) {
      s = pages_.size();
      NewPage(w, h);
      chosen_ = 0;
    }
    Page& page = pages_[s];
    const Region r = page.free[static_cast<size_t>(chosen_)];
    space_ = r;
    map_[sprite] = placements_.size();
    placements_.push_back({sprite, static_cast<double>(s), r.left + pad_, r.upper + pad_});
    page.free.erase(page.free.begin() + chosen_);
    if (Less(w, r.W())) page.free.push_back({r.left + w, r.upper, r.right, r.upper + h});
    if (Less(h, r.H())) page.free.push_back({r.left, r.upper + h, r.right, r.lower});
  }

  void NewPage(double w, double h) {
    if (pow2_) w = Pow2(w), h = Pow2(h);
    if (Greater(std::max(w, h), limit_))
      mesh::DebugLine(
          "Error in script mbuff_combine_to_texpage: Textures do not fit on texture page size. The "
          "max size of the texture pages will not be correct.");
    pages_.push_back({w, h, {{0, 0, w, h}}});
  }

  // The working values as the script leaves them on the calling instance.
  void LeaveOnSelf(CInstance* self) const {
    if (!AsObject(self)) return;
    const std::pair<const CompiledCodeRef*, double> values[] = {{&global_chosenRegion, 4.0 * chosen_},
                                                                {&global_minH, minH_},
                                                                {&global_spaceLeft, space_.left},
                                                                {&global_spaceUpper, space_.upper},
                                                                {&global_spaceRight, space_.right},
                                                                {&global_spaceLower, space_.lower},
                                                                {&global_spaceW, spaceW_},
                                                                {&global_spaceH, spaceH_},
                                                                {&global_newW, newW_},
                                                                {&global_newH, newH_}};
    for (const auto& [var, value] : values) tql::SetSelfMember(self, *var, RValue(value));
  }

  std::vector<Page> pages_;
  std::vector<Placement> placements_;
  std::map<double, size_t> map_;  // sprite -> its placement

 private:
  void BestFit(const Page& page, double w, double h) {
    for (size_t i = 0; i < page.free.size(); ++i) {
      const Region& r = page.free[i];
      spaceW_ = r.W(), spaceH_ = r.H(), space_ = r;
      if (!Less(spaceW_, w) && !Less(spaceH_, h) && Less(spaceH_, minH_)) {
        chosen_ = static_cast<int32_t>(i);
        minH_ = spaceH_;
      }
    }
  }

  // Page s grows along its shorter side (in height when square): a free
  // region on the growing edge stretches, or a strip is added. False when
  // neither fits under the limit. A strip narrower than the sprite is not
  // taken: the sprite would reach past the page.
  bool Grow(size_t s, double w, double h) {
    Page& page = pages_[s];
    const bool wide = Greater(page.h, page.w);  // grows in width
    const double oldEdge = wide ? page.w : page.h;
    for (size_t i = 0; i < page.free.size(); ++i) {
      const Region& r = page.free[i];
      spaceW_ = r.W(), spaceH_ = r.H(), space_ = r;
      const bool candidate =
          wide ? !Less(r.right, page.w) && !Less(spaceH_, h) : !Less(r.lower, page.h) && !Less(spaceW_, w);
      if (!candidate) continue;
      double edge = (wide ? r.left + w : r.upper + h);
      if (pow2_) edge = Pow2(edge);
      if (Greater(edge, limit_)) continue;
      for (Region& other : page.free) {
        double& side = wide ? other.right : other.lower;
        if (tql::Equal(side, oldEdge)) side = edge;
      }
      for (const Placement& p : placements_) {
        if (p.page != static_cast<double>(s)) continue;
        const double pw = SpriteW(p.sprite), ph = SpriteH(p.sprite);
        if (wide && Greater(p.x + pw + pad_, oldEdge - 1))
          page.free.push_back({p.x + pw + pad_, p.y - pad_, edge, p.y + ph + pad_});
        if (!wide && Greater(p.y + ph + pad_, oldEdge - 1))
          page.free.push_back({p.x - pad_, p.y + ph + pad_, p.x + pw + pad_, edge});
      }
      (wide ? page.w : page.h) = edge;
      chosen_ = static_cast<int32_t>(i);
      return true;
    }
    double grown = oldEdge + (wide ? w : h);
    if (pow2_) grown = Pow2(grown);
    (wide ? newW_ : newH_) = grown;
    if (Greater(grown, limit_) || Less(wide ? page.h : page.w, wide ? h : w)) return false;
    chosen_ = static_cast<int32_t>(page.free.size());
    if (wide) {
      page.free.push_back({oldEdge, 0, grown, page.h});
      page.w = grown;
    } else {
      page.free.push_back({0, oldEdge, page.w, grown});
      page.h = grown;
    }
    return true;
  }

  double pad_, limit_;
  bool pow2_;
  int32_t chosen_ = -1;
  double minH_ = 9999, spaceW_ = 0, spaceH_ = 0, newW_ = 0, newH_ = 0;
  Region space_{};
};

// Frees the call's queue on every way out.
struct QueueGuard {
  RValue queue = CallBuiltin(builtin_ds_priority_create, {});
  ~QueueGuard() { CallBuiltin(builtin_ds_priority_destroy, {queue}); }
};

// The pages drawn: each placed sprite over its padded rectangle, its
// texture coordinates carried past its edges (no wrapping), then the free
// regions outlined in black.
RValue DrawPages(const Packer& packer, double pad, CInstance* self) {
  ReplaceState();
  CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(false)});
  CallBuiltin(builtin_gpu_set_texrepeat, {RValue(false)});
  RValue sprites = tql::NewArray({});
  RValue uvs;
  double padX = 0, padY = 0;
  for (size_t s = 0; s < packer.pages_.size(); ++s) {
    const Page& page = packer.pages_[s];
    const RValue surface = CallBuiltin(builtin_surface_create, {RValue(page.w), RValue(page.h)});
    CallBuiltin(builtin_surface_set_target, {surface});
    CallBuiltin(builtin_draw_clear_alpha, {RValue(kWhite), RValue(0.0)});
    for (const Placement& p : packer.placements_) {
      if (p.page != static_cast<double>(s)) continue;
      const double w = SpriteW(p.sprite), h = SpriteH(p.sprite);
      padX = pad / w, padY = pad / h;
      const RValue texture = CallBuiltin(builtin_sprite_get_texture, {RValue(p.sprite), RValue(0.0)});
      CallBuiltin(builtin_draw_primitive_begin_texture, {RValue(5.0), texture});
      uvs = CallBuiltin(builtin_texture_get_uvs, {texture});
      tql::SetElement(uvs, 2, tql::CallBuiltinReal(builtin_texture_get_width, {texture}));
      tql::SetElement(uvs, 3, tql::CallBuiltinReal(builtin_texture_get_height, {texture}));
      const double u0 = tql::ElementReal(uvs, 0), v0 = tql::ElementReal(uvs, 1);
      const double ue = tql::ElementReal(uvs, 2), ve = tql::ElementReal(uvs, 3);
      const double corners[4][4] = {
          {p.x - pad, p.y - pad, u0 - ue * padX, v0 - ve * padY},
          {p.x + pad + w, p.y - pad, u0 + ue * (1 + padX), v0 - ve * padY},
          {p.x - pad, p.y + pad + h, u0 - ue * padX, v0 + ve * (1 + padY)},
          {p.x + pad + w, p.y + pad + h, u0 + ue * (1 + padX), v0 + ve * (1 + padY)},
      };
      for (const auto& c : corners)
        CallBuiltin(builtin_draw_vertex_texture, {RValue(c[0]), RValue(c[1]), RValue(c[2]), RValue(c[3])});
      CallBuiltin(builtin_draw_primitive_end, {});
    }
    CallBuiltin(builtin_draw_set_colour, {RValue(0.0)});
    for (const Region& r : page.free)
      CallBuiltin(builtin_draw_rectangle, {RValue(r.left), RValue(r.upper - 1), RValue(r.right - 1),
                                           RValue(r.lower - 1), RValue(true)});
    CallBuiltin(builtin_draw_set_colour, {RValue(kWhite)});
    CallBuiltin(builtin_surface_reset_target, {});
    tql::SetElement(sprites, static_cast<int32_t>(s), SpriteFromSurface(surface, page.w, page.h));
    CallBuiltin(builtin_surface_free, {surface});
  }
  CallBuiltin(builtin_gpu_set_blendmode, {RValue(0.0)});
  if (AsObject(self)) {
    tql::SetSelfMember(self, global_texPadX, RValue(padX));
    tql::SetSelfMember(self, global_texPadY, RValue(padY));
    tql::SetSelfMember(self, global_uv, uvs);
  }
  return sprites;
}

// Every part's coordinates moved onto its sprite's place on its page, the
// part's bytes appended to that page's buffer.
RValue RemapAndMerge(const Packer& packer, const std::vector<mesh::Part>& parts, const RValue& pack) {
  const int32_t slots = pack.array->length;
  std::vector<double> pageBuffers(packer.pages_.size(), -1);
  for (size_t l = 0; l < parts.size(); ++l) {
    const double sprite = tql::ElementReal(pack, static_cast<int32_t>(l % static_cast<size_t>(slots)));
    const auto found = packer.map_.find(sprite);
    if (found == packer.map_.end()) continue;
    const Placement& p = packer.placements_[found->second];
    const Page& page = packer.pages_[static_cast<size_t>(p.page)];
    const double uOff = p.x / page.w, vOff = p.y / page.h;
    const double uScale = SpriteW(p.sprite) / page.w, vScale = SpriteH(p.sprite) / page.h;
    IBuffer* b = parts[l].buffer;
    for (int32_t k = 0; k + mesh::kUvOffset + 8 <= b->size; k += mesh::kVertexBytes) {
      mesh::WriteF32(b, k + mesh::kUvOffset, uOff + uScale * mesh::ReadF32(b, k + mesh::kUvOffset));
      mesh::WriteF32(b, k + mesh::kUvOffset + 4, vOff + vScale * mesh::ReadF32(b, k + mesh::kUvOffset + 4));
    }
    double& target = pageBuffers[static_cast<size_t>(p.page)];
    const int32_t size = b->size;
    if (target <= -1) {
      target = Buffer_Create(size, buffer_fixed, 1);
      b->Copy(0, size, Buffer_Get(static_cast<int32_t>(target)), 0);
    } else {
      IBuffer* into = Buffer_Get(static_cast<int32_t>(target));
      const int32_t old = into->size;
      into->Resize(old + size);
      b->Copy(0, size, into, old);
    }
  }
  RValue out =
      CallBuiltin(builtin_array_create, {RValue(static_cast<double>(pageBuffers.size())), RValue(-1.0)});
  for (size_t s = 0; s < pageBuffers.size(); ++s)
    tql::SetElement(out, static_cast<int32_t>(s), pageBuffers[s]);
  return out;
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_combine_to_texpage) {
  ScriptFrame frame("tql_Script_mbuff_combine_to_texpage");
  tql::AssignReal(result, -1);
  RValue mbuff = Arg(argc, args, 0);
  if (!tql::IsArray(mbuff)) mbuff = tql::NewArray({mbuff});
  RValue& pack = argc > 1 ? *args[1] : tql::DiscardSlot();  // cells are written through
  const double pad = tql::Real(Arg(argc, args, 2)), limit = tql::Real(Arg(argc, args, 3));
  const bool pow2 = tql::Truthy(Arg(argc, args, 4));

  // Everything is checked before the first change, so bad input leaves the
  // model and its pack as they were.
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(mbuff, &parts)) return result;
  if (parts.empty()) {
    mesh::DebugLine("Error in script %s: the mesh has no parts", kScript);
    return result;
  }
  if (!mesh::WholeUnits(kScript, parts, mesh::kVertexBytes)) return result;
  if (!(std::isfinite(pad) && pad >= 0 && std::isfinite(limit))) {
    mesh::DebugLine("Error in script %s: the pad must be a number of 0 or more and the page size a number",
                    kScript);
    return result;
  }
  if (!tql::IsArray(pack)) {
    mesh::DebugLine("Error in script %s: the texture pack is not an array", kScript);
    return result;
  }
  const int32_t slots = pack.array->length;
  for (int32_t i = 0; i < slots; ++i) {
    const RValue& cell = tql::Element(pack, i);
    if (tql::Less(tql::Real(cell), 0)) continue;
    if (!tql::Truthy(CallBuiltin(builtin_sprite_exists, {cell}))) {
      mesh::DebugLine("Error in script %s: texture pack cell %d holds %g, which is no sprite", kScript, i,
                      tql::Real(cell));
      return result;
    }
    if (!(SpriteW(tql::Real(cell)) >= 1 && SpriteH(tql::Real(cell)) >= 1)) {
      mesh::DebugLine("Error in script %s: the sprite of texture pack cell %d has no pixels", kScript, i);
      return result;
    }
  }

  QueueGuard q;
  const RValue placeholder = Placeholder();
  for (int32_t i = 0; i < slots; ++i) {
    double sprite = tql::ElementReal(pack, i);
    if (Less(sprite, 0)) {
      tql::SetElement(pack, i, placeholder);
      sprite = tql::Real(placeholder);
    }
    // A sprite that an earlier slot queued is placed once; its parts here
    // are still cut, so that they address one copy of it.
    const bool queued =
        !tql::IsAbsent(CallBuiltin(builtin_ds_priority_find_priority, {q.queue, RValue(sprite)}));
    const bool turn = !queued && Greater(SpriteH(sprite), SpriteW(sprite));
    if (turn) {
      const RValue turned = tql::CallScript(tql_Script__mbuff_rotate_sprite, {RValue(sprite)});
      tql::SetElement(pack, i, turned);
      sprite = tql::Real(turned);
    }
    if (!queued)
      CallBuiltin(builtin_ds_priority_add,
                  {q.queue, RValue(sprite), RValue(SpriteW(sprite) + SpriteH(sprite))});
    for (size_t j = static_cast<size_t>(i); j < parts.size(); j += static_cast<size_t>(slots)) {
      const RValue part(static_cast<double>(parts[j].index));
      if (turn) TurnUvs(part);
      tql::CallScript(tql_Script_mbuff_tesselate_uvs, {part});
    }
  }
  if (!Greater(tql::CallBuiltinReal(builtin_ds_priority_size, {q.queue}), 0)) {
    mesh::DebugLine("Error in script %s: the texture pack is empty", kScript);
    return result;
  }

  Packer packer(pad, limit, pow2);
  const double first = tql::Real(CallBuiltin(builtin_ds_priority_find_max, {q.queue}));
  packer.NewPage(SpriteW(first) + 2 * pad, SpriteH(first) + 2 * pad);
  while (Greater(tql::CallBuiltinReal(builtin_ds_priority_size, {q.queue}), 0))
    packer.Place(tql::Real(CallBuiltin(builtin_ds_priority_delete_max, {q.queue})));
  packer.LeaveOnSelf(self);

  const RValue sprites = DrawPages(packer, pad, self);
  const RValue buffers = RemapAndMerge(packer, parts, pack);
  tql::AssignValue(result, tql::NewArray({buffers, sprites}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_combine_to_texpage);
TQL_SINGLE_BINDER(mbuff_combine_to_texpage);

// A new sprite of the sprite's texture turned a quarter turn anticlockwise:
// its pixel (x, y) shows the source's (W - y, x).
TQL_SCRIPT(tql_Script__mbuff_rotate_sprite) {
  ScriptFrame frame("tql_Script__mbuff_rotate_sprite");
  const RValue& sprite = Arg(argc, args, 0);
  const double w = tql::CallBuiltinReal(builtin_sprite_get_width, {sprite});
  const double h = tql::CallBuiltinReal(builtin_sprite_get_height, {sprite});
  const RValue surface = CallBuiltin(builtin_surface_create, {RValue(h), RValue(w)});
  ReplaceState();
  CallBuiltin(builtin_surface_set_target, {surface});
  CallBuiltin(builtin_draw_clear_alpha, {RValue(kWhite), RValue(0.0)});
  CallBuiltin(builtin_draw_primitive_begin_texture,
              {RValue(5.0), CallBuiltin(builtin_sprite_get_texture, {sprite, RValue(0.0)})});
  const double corners[4][4] = {{0, 0, 1, 0}, {h, 0, 1, 1}, {0, w, 0, 0}, {h, w, 0, 1}};
  for (const auto& c : corners)
    CallBuiltin(builtin_draw_vertex_texture, {RValue(c[0]), RValue(c[1]), RValue(c[2]), RValue(c[3])});
  CallBuiltin(builtin_draw_primitive_end, {});
  CallBuiltin(builtin_surface_reset_target, {});
  tql::AssignValue(result, SpriteFromSurface(surface, h, w));
  CallBuiltin(builtin_surface_free, {surface});
  CallBuiltin(builtin_gpu_set_blendmode, {RValue(0.0)});
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_rotate_sprite);
TQL_SINGLE_BINDER(_mbuff_rotate_sprite);
