#pragma once
// The asynchronous file requests that zip_save and zip_unzip_async ride on:
// by default the buffer save/load requests, carried out in the main
// thread's request poll. Tests put their own queue in; with a hook cleared
// the pipelines refuse to start and say so on the debug console.
#include <cstdint>

// One file of a finished request.
struct ZipAsyncFile {
  const char* name;
  int32_t buffer;
};

// A finished request as its completion routine sees it (main thread).
struct ZipAsyncOutcome {
  int32_t id;
  bool succeeded;  // every file of the request was read or written
  const ZipAsyncFile* files;
  int32_t fileCount;
};
using ZipAsyncCompletion = void (*)(const ZipAsyncOutcome& outcome, void* user);

struct ZipAsyncQueue {
  // Queues a load of the whole file (offset 0, size -1) into the buffer,
  // outside any group and with no group folder; raises the buffer's async
  // reference count as every queued load does (the completion does not lower
  // it). The request id, or -1.
  int32_t (*queueLoad)(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) = nullptr;
  // Queues a save of the buffer's used bytes (copied at the call) to the
  // file, outside any group and with no group folder. The request id, or -1.
  int32_t (*queueSave)(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) = nullptr;
  // True while a buffer_async_group_begin block is open.
  bool (*groupActive)() = nullptr;
  // Posts the outcome: by default the asynchronous save/load event (72)
  // with the map {"id", "status"}.
  void (*postEvent)(int32_t id, int32_t status) = nullptr;
};
ZipAsyncQueue& Zip_AsyncQueue();

// The pipelines' outcome, through the queue's postEvent.
void Zip_PostEvent(int32_t id, int32_t status);

// Entries stating more than this many bytes are not extracted (1 GiB).
int64_t& Zip_EntrySizeLimit();
// zip_unzip_async extracts entries in batches of about this many bytes (at
// least one entry; 64 MiB) and waits for a batch's files to be written
// before it extracts the next, so that what it holds stays bounded.
int64_t& Zip_UnzipBatchBytes();
