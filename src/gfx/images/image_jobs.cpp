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

uint8_t* ReadPNG_Job(const ImageDecodeJob& j, int* w, int* h) {
  return Image_DecodePngOwned(j.data, j.length, w, h, j.scale);
}
uint8_t* ReadQOI_Job(const ImageDecodeJob& j, int* w, int* h) {
  return ReadQOI(j.data, j.length, w, h);
}
uint8_t* ReadJPEG_Job(const ImageDecodeJob& j, int* w, int* h) {
  return ReadJPEG(j.data, j.length, w, h);
}
uint8_t* ReadGIF_Job(const ImageDecodeJob& j, int* w, int* h) {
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
  return Submit(RunDecodeJob<ReadPNG_Job>, data, length, callback, user, token, applyScale);
}
bool ReadQOI_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale) {
  return Submit(RunDecodeJob<ReadQOI_Job>, data, length, callback, user, token, applyScale);
}
bool ReadGIF_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                   bool applyScale) {
  return Submit(RunDecodeJob<ReadGIF_Job>, data, length, callback, user, token, applyScale);
}
bool ReadJPEG_Async(const void* data, int length, ImageDecodedCallback callback, void* user, int32_t token,
                    bool applyScale) {
  return Submit(RunDecodeJob<ReadJPEG_Job>, data, length, callback, user, token, applyScale);
}
