#pragma once
// The asynchronous file requests that zip_save and zip_unzip_async ride on:
// the buffer save/load requests, carried out in the main thread's request
// poll, each with the pipeline's own completion.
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

// Queues a load of the whole file (offset 0, size -1) into the buffer,
// outside any group and with no group folder; raises the buffer's async
// reference count as every queued load does (the completion does not lower
// it). The request id, or -1.
int32_t Zip_QueueLoad(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user);
// Queues a save of the buffer's used bytes (copied at the call) to the file,
// outside any group and with no group folder. The request id, or -1.
int32_t Zip_QueueSave(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user);

// The pipelines' outcome: the asynchronous save/load event (72) with the
// map {"id", "status"}.
void Zip_PostEvent(int32_t id, int32_t status);

// Entries stating more than this many bytes are not extracted (1 GiB).
int64_t& Zip_EntrySizeLimit();
// zip_unzip_async extracts entries in batches of about this many bytes (at
// least one entry; 64 MiB) and waits for a batch's files to be written
// before it extracts the next, so that what it holds stays bounded.
int64_t& Zip_UnzipBatchBytes();
