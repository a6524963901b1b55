// Decodes as jobs on the job manager's workers. Each job owns its record and
// deletes it after calling back; the callback owns the pixels.
#include "core/memory/job_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

namespace {

struct ImageDecodeJob {
  const void* data;
  int length;
  bool scale;
  ImageDecodedCallback callback;
  void* user;
};

template <uint8_t* (*Decode)(const ImageDecodeJob&, int*, int*)>
void RunDecodeJob(void* argument) {
  auto* job = static_cast<ImageDecodeJob*>(argument);
  int width = -1, height = -1;
  uint8_t* pixels = Decode(*job, &width, &height);
  if (pixels == nullptr) width = height = -1;
  job->callback(pixels, width, height, job->user);
  delete job;
}

uint8_t* DecodePng(const ImageDecodeJob& j, int* w, int* h) {
  return Image_DecodePngOwned(j.data, j.length, w, h, j.scale);
}
uint8_t* DecodeQoi(const ImageDecodeJob& j, int* w, int* h) { return ReadQOI(j.data, j.length, w, h); }
uint8_t* DecodeJpeg(const ImageDecodeJob& j, int* w, int* h) { return ReadJPEG(j.data, j.length, w, h); }
uint8_t* DecodeGif(const ImageDecodeJob& j, int* w, int* h) {
  return ReadGIF(j.data, j.length, w, h, j.scale, true);
}

bool Submit(JobFunction run, const void* data, int length, ImageDecodedCallback callback, void* user,
            int32_t token, bool scale) {
  if (data == nullptr || length <= 0 || callback == nullptr || g_pJobManager == nullptr) return false;
  auto* job = new ImageDecodeJob{data, length, scale, callback, user};
  if (g_pJobManager->SubmitJob(run, 0, job, token, nullptr, 0, false) < 0) {
    delete job;
    return false;
  }
  return true;
}

}  // namespace

bool ReadPNG_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale) {
  return Submit(RunDecodeJob<DecodePng>, data, length, callback, user, token, applyScale);
}
bool ReadQOI_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale) {
  return Submit(RunDecodeJob<DecodeQoi>, data, length, callback, user, token, applyScale);
}
bool ReadGIF_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale) {
  return Submit(RunDecodeJob<DecodeGif>, data, length, callback, user, token, applyScale);
}
bool ReadJPEG_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                    bool applyScale) {
  return Submit(RunDecodeJob<DecodeJpeg>, data, length, callback, user, token, applyScale);
}
