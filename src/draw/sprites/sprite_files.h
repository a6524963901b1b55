#pragma once
// Sprites added and replaced at run time from image files and web addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/images/texture_page.h"

struct ImageLoadRequest;

// A download of sprite_add / sprite_replace: flags bit 0 precise collision,
// bit 1 remove background, bit 2 smooth, bit 3 replace.
struct SpriteHttpRecord {
  int32_t sprite, frames, xOrigin, yOrigin, flags;
};
// What the HTTP layer hands a completion.
struct SpriteHttpResult {
  const char* url;
  int32_t status;
  const uint8_t* body;
  int32_t size;
};
// The image-loaded event map a completion hands back.
struct HttpImageEvent {
  std::string fileName;
  int32_t sprite = -1, httpStatus = 0, status = 0;
};

bool Sprite_IsURL(const char* name);

// Index of the new sprite, or -1.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                   bool replaceFlag, int32_t xOrigin, int32_t yOrigin, bool placeholderOnFail);
// Always asynchronous: the image-loaded event reports the outcome.
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack,
                    bool smooth, bool replaceFlag, int32_t xOrigin, int32_t yOrigin);

// Starting downloads (the HTTP layer's error printing switched on); the
// completions below run at the asynchronous stage.
bool Sprite_StartHttpGet(const char* url, const SpriteHttpRecord& record, bool placeholderOnFail);
bool Sprite_StartHttpImageRequest(const char* url, int32_t requestId);
// The completion of a download whose user record is a SpriteHttpRecord:
// decodes into the record's sprite and builds the image-loaded map.
int32_t Sprite_CompleteHttpImage(struct HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad);
// Adds an empty sprite for a download started elsewhere and returns its
// record (freed by Sprite_FreeHttpContext).
SpriteHttpRecord* Sprite_CreateEmptyRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                            int32_t flags);
// Deleters of the two user records.
void Sprite_FreeHttpContext(struct HTTP_REQ_CONTEXT* request);
void Sprite_FreeHttpRequestId(struct HTTP_REQ_CONTEXT* request);
// Completions, on the main thread; the event kind to post (or -1: the image
// request posts its own).
int32_t Sprite_OnHttpImage(const SpriteHttpResult& result, const SpriteHttpRecord& record,
                           HttpImageEvent* out);
int32_t Sprite_OnHttpImageOrPlaceholder(const SpriteHttpResult& result, const SpriteHttpRecord& record,
                                        HttpImageEvent* out);
int32_t Sprite_OnHttpImageRequest(const SpriteHttpResult& result, int32_t requestId);

// Image request steps; `user` carries the request id.
void Sprite_OnImageFileRead(uint8_t* bytes, int32_t size, void* user);
void Sprite_DecodeImageRequest(ImageLoadRequest* request);  // under the manager's lock
void Sprite_OnImageDecoded(uint8_t* pixels, int width, int height, void* user);

// Frame regions of a decoded strip of RGBA pixels: one new entry per frame
// (texture -1) and the box left, right, top, bottom over the visible pixels.
struct StripFrames {
  std::vector<TPageEntry*> tpes;
  float bbox[4] = {0, 0, 0, 0};
};
StripFrames Sprite_CutStrip(const uint8_t* pixels, int32_t width, int32_t height, int32_t frames);
