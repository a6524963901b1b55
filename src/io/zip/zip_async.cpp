// What the zip pipelines share: the requests, the outcome event, the
// async reference counts they hold on buffers, and the saved-file report.
#include "io/zip/zip_async.h"

#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_table.h"
#include "io/zip/zip_pipeline.h"

namespace {

constexpr int32_t kAsyncSaveLoadEvent = 72;

// What a zip request's files carry as their user data: the pipeline's
// completion and its own user data.
struct ZipRequestUser {
  ZipAsyncCompletion done;
  void* user;
};

// The completion of every request the zip pipelines queue: the outcome in
// the pipelines' terms, and no event of its own (-1).
int32_t ZipRequest_Complete(HTTP_REQ_CONTEXT* request, void*, int32_t*) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
  std::vector<ZipAsyncFile> files;
  ZipRequestUser* owner = nullptr;
  for (AsyncSaveLoadEntry* e = r->entries; e; e = e->next) {
    files.push_back(ZipAsyncFile{e->fileName, e->buffer});
    if (!owner) owner = static_cast<ZipRequestUser*>(e->userData);
  }
  if (owner) {
    const ZipRequestUser callback = *owner;
    delete owner;
    callback.done(ZipAsyncOutcome{r->id, r->status > 0, files.data(), static_cast<int32_t>(files.size())},
                  callback.user);
  }
  return -1;
}

}  // namespace

// Whole files, outside any group and with no group folder.
int32_t Zip_QueueLoad(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) {
  auto* owner = new ZipRequestUser{done, user};
  const int32_t id = AsyncSaveLoad_QueueLoad(buffer, name, 0, -1, ZipRequest_Complete, owner, false, "");
  if (id < 0) delete owner;
  return id;
}

int32_t Zip_QueueSave(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) {
  auto* owner = new ZipRequestUser{done, user};
  const int32_t id = AsyncSaveLoad_QueueSave(buffer, name, 0, -1, ZipRequest_Complete, owner, false, "");
  if (id < 0) delete owner;
  return id;
}

int64_t& Zip_EntrySizeLimit() {
  static int64_t limit = int64_t{1} << 30;
  return limit;
}

int64_t& Zip_UnzipBatchBytes() {
  static int64_t bytes = int64_t{64} << 20;
  return bytes;
}

void Zip_PostEvent(int32_t id, int32_t status) {
  Async_QueueFields({AsyncField_Real("id", id), AsyncField_Real("status", status)}, kAsyncSaveLoadEvent);
}

void Zip_RaiseBufferCount(int32_t buffer) {
  if (IBuffer* b = Buffer_Get(buffer)) ++b->asyncRefCount;
}

void Zip_LowerBufferCount(int32_t buffer) {
  IBuffer* b = Buffer_Get(buffer);
  if (!b) return;
  if (--b->asyncRefCount < 0) {
    DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
    b->asyncRefCount = 0;
  }
}

bool Zip_ReportSavedFiles(const ZipAsyncOutcome& outcome) {
  bool failed = false;
  for (int32_t i = 0; i < outcome.fileCount; ++i) {
    const ZipAsyncFile& f = outcome.files[i];
    const char* name = f.name ? f.name : "";
    const bool exists = Buffer_Get(f.buffer) != nullptr;
    if (outcome.succeeded) {
      if (exists) {
        Zip_LowerBufferCount(f.buffer);
      } else {
        DebugConsole->Output("File %s written, but buffer %d no longer exists\n", name, f.buffer);
        failed = true;
      }
    } else if (exists) {
      DebugConsole->Output("Couldn't write file: %s\n", name);
      Zip_LowerBufferCount(f.buffer);
      failed = true;
    } else {
      DebugConsole->Output("Couldn't write file: %s - buffer %d no longer exists\n", name, f.buffer);
      failed = true;
    }
  }
  return failed || !outcome.succeeded;
}

bool Zip_UnsafeEntryName(const char* name) {
  if (!name || !*name) return true;
  const char first = name[0] == '\\' ? '/' : name[0];
  if (first == '/') return true;
  // A drive ("C:...") or any other colon a Windows path would read as one.
  if (name[1] == ':') return true;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == 0) return false;
      part = p + 1;
    }
  }
}
