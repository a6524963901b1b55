// Skins, skin structs and custom attachments of skeleton instances.
#include "skeleton/skeleton_skin.h"

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_table.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"

CSkeletonSkin::CSkeletonSkin() : KKObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_SKELETON_SKIN;
}

CSkeletonSkin::~CSkeletonSkin() = default;

void CSkeletonSkin::Free() {
  KKObjectBase::Free();
  delete this;
}

void CSkeletonSkin::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void CSkeletonSkin::ClearWeakRefs() {
  KKObjectBase::ClearWeakRefs();
  if (ownsSkin) skin.reset();
}

CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const char* const* skins, int32_t count) {
  auto* made = new CSkeletonSkin();
  made->skin = std::make_unique<skelkit::Skin>(name ? name : "");
  made->ownsSkin = true;
  for (int32_t i = 0; i < count; ++i) {
    const skelkit::Skin* found = data && skins[i] ? data->FindSkin(skins[i]) : nullptr;
    if (found) {
      made->skin->AddSkin(*found);
    } else {
      DebugConsole->Output("Skin %s not found in skeleton\n", skins[i] ? skins[i] : "");
    }
  }
  return made;
}

void CSkeletonInstance::ReleaseSkinStruct() {
  if (!skin) return;
  if (--skin->useCount == 0) ObjectContainer_Remove(skin);
  skin = nullptr;
}

void CSkeletonInstance::SetSkinStruct(CSkeletonSkin* worn) {
  if (!worn || !skeleton || !worn->skin || worn->skin.get() == skeleton->skin) return;
  if (skin) {
    skeleton->SetSkin(nullptr);
    ReleaseSkinStruct();
  }
  skin = worn;
  if (skin->useCount++ == 0) ObjectContainer_Add(skin);
  skeleton->SetSkin(skin->skin.get());
  skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetSkinByName(const char* name) {
  if (skin) {
    if (skeleton) skeleton->SetSkin(nullptr);
    ReleaseSkinStruct();
  }
  if (!skeleton) return;
  std::string wanted;
  if (name) {
    wanted = name;
  } else if (data->defaultSkin) {
    wanted = data->defaultSkin->Name();
  } else {
    return;
  }
  if (skeleton->skin && skeleton->skin->Name() == wanted) return;
  skeleton->SetSkinByName(wanted);
  skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
  return skeleton && skeleton->skin ? skeleton->skin->Name() : "";
}

int32_t CSkeletonInstance::FindCustomAttachment(const char* name) const {
  for (size_t i = 0; name && i < customAttachments.size(); ++i) {
    if (customAttachments[i]->name == name) return int32_t(i);
  }
  return -1;
}

void CSkeletonInstance::AddCustomAttachment(const char* name, const char* pageName, int32_t textureId,
                                            int32_t w, int32_t h, float uLeft, float vTop, float uRight,
                                            float vBottom, float x, float y, float xscale, float yscale,
                                            float rotation, const skelkit::Color& colour, bool replace) {
  const TextureEntry* texture = GR_Texture_Get(textureId, true, false, false, false);
  const int32_t found = FindCustomAttachment(name);
  if (found >= 0 && !replace) Error_Report("Custom attachment with name '%s' already exists", name);
  // The page shows the sprite frame's texture, which is never freed with it.
  SkeletonAtlas atlas(new skelkit::Atlas());
  skelkit::AtlasPage* page =
      atlas->AddPage(pageName ? pageName : "", texture ? texture->width : 0, texture ? texture->height : 0,
                     new AtlasPageTexture{nullptr, textureId, 1});
  skelkit::AtlasRegion region;
  region.name = name;
  region.page = page;
  region.width = region.originalWidth = w;
  region.height = region.originalHeight = h;
  region.u = uLeft, region.v = vTop, region.u2 = uRight, region.v2 = vBottom;
  atlas->AddRegion(region);
  std::unique_ptr<skelkit::RegionAttachment> attachment = skelkit::NewRegionAttachment(*atlas, name, name);
  attachment->width = float(w);
  attachment->height = float(h);
  attachment->x = x, attachment->y = y;
  attachment->scaleX = xscale, attachment->scaleY = yscale;
  attachment->rotation = rotation;
  attachment->color = colour;
  attachment->UpdateRegion();
  if (found >= 0) {
    ReplaceAttachmentInSlots(customAttachments[size_t(found)].get(), attachment.get());
    customAtlases[size_t(found)] = std::move(atlas);
    customAttachments[size_t(found)] = std::move(attachment);
  } else {
    customAttachments.push_back(std::move(attachment));
    customAtlases.push_back(std::move(atlas));
  }
}

void CSkeletonInstance::AddCustomAttachmentFromSprite(const char* name, CSprite* source, int32_t subimage,
                                                      float x, float y, float xscale, float yscale,
                                                      float rotation, uint32_t colour, float alpha,
                                                      bool replace) {
  const int32_t frames = int32_t(source->tpes.size());
  TPageEntry* entry = frames > 0 ? source->tpes[size_t(Sprite_WrapFrame(subimage, frames))] : nullptr;
  // A frame whose texture is not there cannot be cut from.
  const TextureEntry* texture = entry ? GR_Texture_Get(entry->texture, true, false, false, false) : nullptr;
  if (!texture) {
    OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                          source->name ? source->name : "");
    return;
  }
  const float uLeft = entry->x * texture->texelWidth, vTop = entry->y * texture->texelHeight;
  const float uRight = (entry->x + entry->w) * texture->texelWidth;
  const float vBottom = (entry->y + entry->h) * texture->texelHeight;
  if (entry->w != entry->original_width || entry->h != entry->original_height) {
    DebugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                         source->name ? source->name : "");
  }
  x -= entry->x_offset;
  y -= entry->y_offset;
  const skelkit::Color c{float(colour & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255,
                         float((colour >> 16) & 0xFF) / 255, alpha};
  AddCustomAttachment(name, source->name ? source->name : "", entry->texture, entry->w, entry->h, uLeft, vTop,
                      uRight, vBottom, x, y, xscale, yscale, rotation, c, replace);
}

bool CSkeletonInstance::DestroyCustomAttachment(const char* name) {
  const int32_t found = FindCustomAttachment(name);
  if (found < 0) return false;
  ReplaceAttachmentInSlots(customAttachments[size_t(found)].get(), nullptr);
  customAtlases[size_t(found)].reset();
  customAttachments[size_t(found)].reset();
  customAtlases.erase(customAtlases.begin() + found);
  customAttachments.erase(customAttachments.begin() + found);
  return true;
}

void CSkeletonInstance::ReplaceAttachmentInSlots(const skelkit::Attachment* old,
                                                 skelkit::Attachment* replacement) {
  if (!skeleton) return;
  for (skelkit::Slot& slot : skeleton->slots) {
    if (slot.attachment == old) slot.attachment = replacement;
  }
}

const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool customOnly) const {
  if (!name) return nullptr;
  if (!customOnly && data) {
    const int32_t index = slot ? data->FindSlotIndex(slot) : -1;
    for (const auto& s : data->skins) {
      if (s->GetAttachment(index, name)) return name;
    }
  }
  return FindCustomAttachment(name) >= 0 ? name : nullptr;
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool customOnly) {
  if (!skeleton || !skeleton->skin) {
    DebugConsole->Output(
        skeleton ? "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n"
                 : "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
        name ? name : "", slot ? slot : "");
    return;
  }
  skelkit::Slot* s = slot ? skeleton->FindSlot(slot) : nullptr;
  if (!s) return;
  if (!name) {
    s->attachment = nullptr;
    return;
  }
  if (!customOnly) {
    const int32_t index = s->data->index;
    skelkit::Attachment* found = skeleton->skin->GetAttachment(index, name);
    for (size_t i = 0; !found && i < data->skins.size(); ++i)
      found = data->skins[i]->GetAttachment(index, name);
    if (found) {
      s->attachment = found;
      return;
    }
  }
  const int32_t custom = FindCustomAttachment(name);
  if (custom >= 0) s->attachment = customAttachments[size_t(custom)].get();
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slot) const {
  const skelkit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
  return s && s->attachment ? s->attachment->name : "";
}
