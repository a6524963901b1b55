#pragma once
// Loading skeleton sprites on job workers through an image request: the
// atlas pages the parse meets are registered with the request, whose page
// files and decodes follow; the main thread makes the textures at the end.
#include <cstdint>

class CSprite;
struct ImageLoadRequest;
namespace skelkit {
struct AtlasPage;
}

// A page of an atlas read on a worker: `request` (the
// ImageLoadRequest) is the atlas's renderer object.
void SkeletonLoad_RegisterPage(void* request, skelkit::AtlasPage* page, const char* path);

// File-read callbacks of the atlas and rig texts (`user` is the request id).
void SkeletonLoad_OnAtlasRead(uint8_t* data, int32_t size, void* user);
void SkeletonLoad_OnJsonRead(uint8_t* data, int32_t size, void* user);
// Jobs (`user` is the request id): the parse once both reads are in, the
// wait for the page reads, and the end of the page decodes.
void SkeletonLoad_ParseJob(void* user);
void SkeletonLoad_WaitPagesJob(void* user);
void SkeletonLoad_SetPagesReady(void* user);
// Page callbacks; `user` is an argument block {request id, page} they free.
void SkeletonLoad_OnPageRead(uint8_t* data, int32_t size, void* user);
void SkeletonLoad_OnPageDecoded(uint8_t* pixels, int width, int height, void* user);
// The request's page states, on the main thread under the manager's lock:
// read every registered page file, then decode them (prefetch).
void SkeletonLoad_ReadPages(ImageLoadRequest* request);
void SkeletonLoad_DecodePages(ImageLoadRequest* request);

// sprite_add_ext of a ".json" file: starts loading it through the image
// request, whose skeleton part exists; false when it cannot.
bool SkeletonLoad_Start(int32_t requestId, const char* path);
// A finished request: its pages become textures and its skeleton the
// sprite's; false when the skeleton is not complete.
bool SkeletonLoad_Finish(CSprite* sprite, ImageLoadRequest* request);
