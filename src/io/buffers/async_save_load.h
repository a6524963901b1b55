#pragma once
// Saving buffers to files and loading files into buffers without waiting.
// Each call (or each named group of calls) becomes one asynchronous request;
// its work routine runs in the asynchronous stage of the next frame, on the
// main thread, and its completion posts event 72 with {"id", "status",
// "error"}. The zip builtins queue through the same functions with their
// own completions.
//
// A save copies its bytes at the call, so later changes to the buffer do not
// reach the file. A load raises the buffer's async reference count from the
// call until its completion, so buffer_delete refuses the buffer meanwhile.
#include <cstdint>

#include "core/events/async_queue.h"
#include "core/values/value.h"

// One file of a request.
struct AsyncSaveLoadEntry {
  AsyncSaveLoadEntry* next = nullptr;
  int32_t buffer = -1;
  char* fileName = nullptr;  // memory-manager copy
  uint8_t* data = nullptr;   // saves: the bytes to write (memory-manager block)
  int32_t size = 0;          // saves: bytes to write; loads: bytes to copy (< 0: the whole file)
  int32_t offset = 0;        // saves: where the bytes came from; loads: destination offset
  void* userData = nullptr;  // the queueing caller's, for its completion
};

using AsyncCompletion = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

  AsyncSaveLoadEntry* entries = nullptr;
  char* groupName = nullptr;  // "default" for single requests; "" for the zip builtins'
  uint8_t isSave = 0;
  int32_t status = 1;  // 0 once any file of the request failed
  int32_t error = 0;
  uint8_t groupFlag = 0;  // made by buffer_async_group_end
  uint8_t noFolder = 0;   // empty group name: file names are used as they are
};

// With a null completion AsyncSaveLoad_Complete is used. groupAware: the
// entry joins an open group (and then the result is -1). A null group name
// means "default". Both give the request id or -1 (refused, or queued in a
// group) and raise the script errors of the builtins.
int32_t AsyncSaveLoad_QueueSave(int32_t buffer, const char* fileName, int32_t offset, int32_t size,
                                AsyncCompletion completion, void* userData, bool groupAware,
                                const char* groupName);
int32_t AsyncSaveLoad_QueueLoad(int32_t buffer, const char* fileName, int32_t offset, int32_t size,
                                AsyncCompletion completion, void* userData, bool groupAware,
                                const char* groupName);
// Makes a load request of the entries (ownership passes); -1 after the
// bundle-mixing error, the entries then discarded.
int32_t AsyncSaveLoad_StartLoad(AsyncSaveLoadEntry* entries, const char* groupName, bool groupFlag,
                                AsyncCompletion completion, bool clearPending);
// The work routine (the request's poll): reads or writes every file and
// marks the request finished.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request);
// The default completion: lowers the loads' reference counts, builds the
// result map and returns 72.
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);
// True while a group is open.
bool Buffer_AsyncGroupActive();
// Closes any open group and discards what it queued (tests, game restart).
void AsyncSaveLoad_Reset();

// The path a file of a request is read from or written to: the name alone
// when it is absolute or no folder applies, else folder + "/" + name. False
// when the joined path does not fit its area (out holds outSize bytes).
bool AsyncSaveLoad_JoinPath(char* out, int32_t outSize, const char* folder, const char* name, bool noFolder);

// The builtins, in the buffer table's order.
void F_BufferSaveAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupOption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
