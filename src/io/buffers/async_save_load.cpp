// Asynchronous buffer saves and loads, alone or in named groups. A group is
// open between buffer_async_group_begin and buffer_async_group_end; while it
// is open the calls only queue (newest first) and return -1, and the end
// makes one request of everything queued. A group holds saves or loads,
// never both.
#include "io/buffers/async_save_load.h"

#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/values/counted_string.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "platform/paths.h"

namespace {

constexpr int32_t kStateFinished = 7;
constexpr int32_t kFileEvent = 72;
constexpr int32_t kJoinedPathSize = 2048;
constexpr int32_t kFolderSize = 1024;

const char kMixing[] = "mixing async save and loads in the same group";

// The open group and what it queued.
struct GroupState {
  char* name = nullptr;  // null: no group open
  AsyncSaveLoadEntry* pendingSaves = nullptr;
  AsyncSaveLoadEntry* pendingLoads = nullptr;
};
GroupState g_group;

// The console save back ends' settings: kept, read by nothing here.
struct GroupOptions {
  std::string subtitle, slotTitle;
  std::string ps4TitleId, ps4Fingerprint, ps5TitleId, ps5Fingerprint;
  bool showDialog = false;
  int32_t savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpaceMessage = 0, accountIndex = -1;
  int32_t psCreateBackup = 0;
  bool ps5NoSpaceDialog = false, ps5RetrySaveWhenNoSpace = false;
};
GroupOptions g_options;

void FreeEntry(AsyncSaveLoadEntry* e) {
  String_Free(e->fileName);
  KK_FREE(e->data);
  delete e;
}

// Lowers a load's hold on its buffer, saying on the debug console when the
// buffer or its count is not what the hold expects.
void ReleaseLoadBuffer(int32_t index) {
  int32_t length = 0;
  Buffer_GetStats(nullptr, &length);
  if (index < 0 || index >= length) {
    DebugConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
    return;
  }
  IBuffer* b = Buffer_Get(index);
  if (!b) {
    DebugConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                         index);
    return;
  }
  if (b->asyncRefCount <= 0) {
    DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
    return;
  }
  --b->asyncRefCount;
}

void FreeEntries(AsyncSaveLoadEntry* e, bool loads) {
  while (e) {
    AsyncSaveLoadEntry* next = e->next;
    if (loads) ReleaseLoadBuffer(e->buffer);
    FreeEntry(e);
    e = next;
  }
}

// Empties the pending lists; what they still hold is discarded.
void ClearPending() {
  FreeEntries(g_group.pendingSaves, false);
  FreeEntries(g_group.pendingLoads, true);
  g_group.pendingSaves = g_group.pendingLoads = nullptr;
}

// Takes one entry out of a pending list (it stays the caller's).
void Unqueue(AsyncSaveLoadEntry** list, AsyncSaveLoadEntry* entry) {
  for (AsyncSaveLoadEntry** link = list; *link; link = &(*link)->next) {
    if (*link != entry) continue;
    *link = entry->next;
    entry->next = nullptr;
    return;
  }
}

int32_t MakeRequest(AsyncSaveLoadEntry* entries, const char* groupName, bool isSave, bool groupFlag,
                    AsyncCompletion completion) {
  auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT();
  r->url = nullptr;
  r->state = 1;
  r->onComplete = completion ? completion : AsyncSaveLoad_Complete;
  r->onPoll = AsyncSaveLoad_Process;
  r->entries = entries;
  r->groupName = String_Dup(groupName ? groupName : "default");
  r->isSave = isSave ? 1 : 0;
  r->groupFlag = groupFlag ? 1 : 0;
  r->noFolder = r->groupName[0] == '\0' ? 1 : 0;
  r->id = Async_NextRequestId();
  const int32_t id = r->id;
  Async_AddRequest(r);
  return id;
}

bool IsAbsoluteName(const char* name) {
  if (std::strlen(name) <= 2) return false;
  const bool drive = name[1] == ':' && (name[2] == '\\' || name[2] == '/');
  return drive || name[0] == '\\' || name[0] == '/' || std::strncmp(name, "\\\\?\\", 4) == 0;
}

void SaveEntries(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
  char folder[kFolderSize] = "";
  if (!r->noFolder) LoadSave_GetSavePath(folder, kFolderSize, r->groupName);
  char path[kJoinedPathSize];
  for (AsyncSaveLoadEntry* e = r->entries; e; e = e->next) {
    if (!AsyncSaveLoad_JoinPath(path, kJoinedPathSize, folder, e->fileName, r->noFolder) ||
        !LoadSave_WriteFile(path, e->data, e->size)) {
      r->status = 0;
    }
  }
}

// The save area's copy first, then the game's.
uint8_t* ReadEither(const char* name, int32_t* length) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
  return LoadSave_ReadBundleFile(name, length);
}

void LoadEntries(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
  char path[kJoinedPathSize];
  for (AsyncSaveLoadEntry* e = r->entries; e; e = e->next) {
    int32_t length = 0;
    uint8_t* file = nullptr;
    if (AsyncSaveLoad_JoinPath(path, kJoinedPathSize, r->groupName, e->fileName, r->noFolder)) {
      file = ReadEither(path, &length);
    }
    if (!file) file = ReadEither(e->fileName, &length);
    if (!file) {
      r->status = 0;
      continue;
    }
    if (IBuffer* b = Buffer_Get(e->buffer); b && length > 0) {
      Buffer_CopyMemory(b, file, length, 0, e->size, e->offset, true, false, false);
    }
    KK_FREE(file);
  }
}

bool HasSeparatorOrBlank(const char* name) {
  return std::strpbrk(name, " \t\r\n\\/") != nullptr;
}

// A script may grant itself a folder for writing only where it may write
// already: inside the temporary folder or the save area.
void GrantTemporaryLocation(const char* text) {
  const std::string full = LoadSave_FullPath(text);
  auto within = [&full](std::string root) {
    if (root.empty()) return false;
    if (root.back() != '/') root += '/';
    return full.compare(0, root.size(), root) == 0 || full + "/" == root;
  };
  if (within(platform::Platform_GetTempDirectory()) || within(LoadSave_Roots().saveArea)) {
    FileAllowList_Add(&FileAllowList_Saving(), full.c_str(), true);
  } else {
    DebugConsole->Output("temprloc %s ignored: only the temporary folder or the save area may be granted\n",
                         text);
  }
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
  FreeEntries(entries, false);
  String_Free(groupName);
}

bool Buffer_AsyncGroupActive() {
  return g_group.name != nullptr;
}

void AsyncSaveLoad_Reset() {
  ClearPending();
  String_Free(g_group.name);
  g_group.name = nullptr;
  g_options = GroupOptions{};
}

bool AsyncSaveLoad_JoinPath(char* out, int32_t outSize, const char* folder, const char* name, bool noFolder) {
  const bool alone = IsAbsoluteName(name) || !folder || !*folder || noFolder;
  const int n = alone ? std::snprintf(out, static_cast<size_t>(outSize), "%s", name)
                      : std::snprintf(out, static_cast<size_t>(outSize), "%s/%s", folder, name);
  return n >= 0 && n < outSize;
}

int32_t AsyncSaveLoad_QueueSave(int32_t buffer, const char* fileName, int32_t offset, int32_t size,
                                AsyncCompletion completion, void* userData, bool groupAware,
                                const char* groupName) {
  if (groupAware && g_group.pendingLoads) {
    Error_ReportText(kMixing);
    return -1;
  }
  IBuffer* b = Buffer_Get(buffer);
  if (!b) {
    Error_Report("Illegal Buffer Index %d", buffer);
    return -1;
  }
  const int32_t used = b->usedSize;
  const int32_t from = offset < 0 ? 0 : offset > used ? used : offset;
  const int32_t count = size < 0 || static_cast<int64_t>(from) + size > used ? used - from : size;
  auto* e = new AsyncSaveLoadEntry();
  e->buffer = buffer;
  e->fileName = String_Dup(fileName ? fileName : "");
  e->size = count;
  e->offset = from;
  e->userData = userData;
  if (count > 0) {
    e->data = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(count)));
    std::memcpy(e->data, b->data + from, static_cast<size_t>(count));
  }
  if (!groupAware) return MakeRequest(e, groupName, true, false, completion);
  e->next = g_group.pendingSaves;
  g_group.pendingSaves = e;
  if (g_group.name) return -1;
  Unqueue(&g_group.pendingSaves, e);
  ClearPending();
  return MakeRequest(e, groupName, true, false, completion);
}

int32_t AsyncSaveLoad_QueueLoad(int32_t buffer, const char* fileName, int32_t offset, int32_t size,
                                AsyncCompletion completion, void* userData, bool groupAware,
                                const char* groupName) {
  if (groupAware && g_group.pendingSaves) {
    Error_ReportText(kMixing);
    return -1;
  }
  IBuffer* b = Buffer_Get(buffer);
  if (!b) {
    Error_Report("Illegal Buffer Index %d", buffer);
    return -1;
  }
  ++b->asyncRefCount;
  auto* e = new AsyncSaveLoadEntry();
  e->buffer = buffer;
  e->fileName = String_Dup(fileName ? fileName : "");
  e->size = size;
  e->offset = offset;
  e->userData = userData;
  if (!groupAware) return AsyncSaveLoad_StartLoad(e, groupName, false, completion, false);
  e->next = g_group.pendingLoads;
  g_group.pendingLoads = e;
  if (g_group.name) return -1;
  Unqueue(&g_group.pendingLoads, e);
  return AsyncSaveLoad_StartLoad(e, groupName, false, completion, true);
}

int32_t AsyncSaveLoad_StartLoad(AsyncSaveLoadEntry* entries, const char* groupName, bool groupFlag,
                                AsyncCompletion completion, bool clearPending) {
  if (clearPending) ClearPending();
  int32_t n = 0;
  for (AsyncSaveLoadEntry* e = entries; e; e = e->next) ++n;
  if (n > 1) {
    for (AsyncSaveLoadEntry* e = entries; e; e = e->next) {
      DebugConsole->Output("LOAD: checking file %s\n", e->fileName);
      if (!LoadSave_BundleFileExists(e->fileName)) continue;
      DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", n, 1);
      FreeEntries(entries, true);
      Error_ReportText("Do not mix buffer loads from bundle and savedata in one group.");
      return -1;
    }
  }
  DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", n, 0);
  return MakeRequest(entries, groupName, false, groupFlag, completion);
}

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
  if (r->state == kStateFinished) return;
  if (r->isSave) {
    SaveEntries(r);
  } else {
    LoadEntries(r);
  }
  r->state = kStateFinished;
}

int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
  if (!r->isSave) {
    for (AsyncSaveLoadEntry* e = r->entries; e; e = e->next) ReleaseLoadBuffer(e->buffer);
  }
  r->fields = {AsyncField_Real("id", r->id), AsyncField_Real("status", r->status),
               AsyncField_Real("error", r->error)};
  *asyncLoad = -1;
  return kFileEvent;
}

// ---- builtins ---------------------------------------------------------------------

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4) return;
  result.real = AsyncSaveLoad_QueueSave(Arg_GetInt32(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2),
                                        Arg_GetInt32(args, 3), nullptr, nullptr, true, nullptr);
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4) return;
  result.real = AsyncSaveLoad_QueueLoad(Arg_GetInt32(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2),
                                        Arg_GetInt32(args, 3), nullptr, nullptr, true, nullptr);
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (g_group.name) return Error_ReportText("only one buffer group at a time");
  const char* name = Arg_GetString(args, 0);
  if (HasSeparatorOrBlank(name)) {
    return Error_ReportText("Group name should not contain whitespace or slash characters.");
  }
  g_group.name = String_Dup(name);
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, -1);
  if (!g_group.name) return Error_ReportText("no matching buffer_group_begin");
  if (g_group.pendingLoads) {
    AsyncSaveLoadEntry* loads = g_group.pendingLoads;
    g_group.pendingLoads = nullptr;
    result.real = AsyncSaveLoad_StartLoad(loads, g_group.name, true, nullptr, true);
  } else if (g_group.pendingSaves) {
    AsyncSaveLoadEntry* saves = g_group.pendingSaves;
    g_group.pendingSaves = nullptr;
    ClearPending();
    result.real = MakeRequest(saves, g_group.name, true, true, nullptr);
  } else {
    return Error_ReportText("no content in group to save");
  }
  g_options.accountIndex = -1;
  String_Free(g_group.name);
  g_group.name = nullptr;
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 2) return;
  const std::string option = Arg_GetString(args, 0);
  GroupOptions& o = g_options;
  auto text = [args] { return std::string(Arg_GetString(args, 1)); };
  auto keepNonEmpty = [&text](std::string* field) {
    if (std::string t = text(); !t.empty()) *field = t;
  };
  auto integer = [args] { return Arg_GetInt32(args, 1); };
  bool known = true, one = true;
  if (option == "subtitle") {
    o.subtitle = text();
  } else if (option == "ps4_titleid") {
    keepNonEmpty(&o.ps4TitleId);
  } else if (option == "ps4_fingerprint") {
    keepNonEmpty(&o.ps4Fingerprint);
  } else if (option == "ps5_titleid") {
    keepNonEmpty(&o.ps5TitleId);
  } else if (option == "ps5_fingerprint") {
    keepNonEmpty(&o.ps5Fingerprint);
  } else if (option == "slottitle") {
    o.slotTitle = text();
  } else if (option == "showdialog") {
    o.showDialog = Arg_GetBool(args, 1);
  } else {
    one = false;
    if (option == "temprloc") {
      GrantTemporaryLocation(Arg_GetString(args, 1));
    } else if (option == "savepadindex") {
      o.savePadIndex = integer();
    } else if (option == "saveslotsize") {
      o.saveSlotSize = integer();
    } else if (option == "vita_outofspace_msg") {
      o.vitaOutOfSpaceMessage = integer();
    } else if (option == "accountindex") {
      o.accountIndex = integer();
    } else if (option == "ps_create_backup") {
      o.psCreateBackup = integer();
    } else if (option == "ps5_nospace_dialog") {
      o.ps5NoSpaceDialog = integer() != 0;
    } else if (option == "ps5_retrysavewhennospace") {
      o.ps5RetrySaveWhenNoSpace = integer() != 0;
    } else {
      known = false;
    }
  }
  if (!known)
    DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
  result.real = one ? 1 : 0;
}
