// zip_create, zip_add_file and zip_save: scripts list files under the names
// they get in an archive; a save loads every file, builds the archive on a
// job thread and saves it, then posts one asynchronous save/load event.
#include <atomic>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/memory/job_manager.h"
#include "core/objects/object_base.h"
#include "core/values/counted_string.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"
#include "io/zip/zip_archive.h"
#include "io/zip/zip_file.h"
#include "io/zip/zip_pipeline.h"

KKZipFile::KKZipFile(int32_t level) : KKObjectBase(0, VALUE_UNSET), compressionLevel(level) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_ZIPFILE;
}

KKZipFile::~KKZipFile() {
  for (Entry& e : entries) {
    String_Free(e.name);
    String_Free(e.path);
    if (e.buffer >= 0) Buffer_DeleteUnlessInUse(e.buffer);
  }
  if (archiveBuffer >= 0) Buffer_DeleteUnlessInUse(archiveBuffer);
  if (scratchBuffer >= 0) Buffer_DeleteUnlessInUse(scratchBuffer);
  String_Free(outputPath);
}

void KKZipFile::Free() {
  KKObjectBase::Free();
  delete this;
}

void KKZipFile::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

namespace {

KKZipFile* ZipArg(const RValue* args, int32_t i) {
  return RValue_IsObjectOfKind(&args[i], OBJECT_KIND_ZIPFILE) ? static_cast<KKZipFile*>(args[i].obj)
                                                              : nullptr;
}

bool IsString(const RValue& v) {
  return (v.kind & RVALUE_KIND_MASK) == VALUE_STRING;
}

// The end of a save on the main thread: the counts it held are lowered, the
// object is no longer kept alive, and the event reports.
void ZipSave_Finish(KKZipFile* zip) {
  Zip_PostEvent(zip->requestId, zip->status);
  Zip_LowerBufferCount(zip->archiveBuffer);
  Zip_LowerBufferCount(zip->scratchBuffer);
  for (KKZipFile::Entry& e : zip->entries) Zip_LowerBufferCount(e.buffer);
  zip->saving = false;
  ObjectContainer_Remove(zip);
}

void ZipSave_FinishJob(void* data) {
  ZipSave_Finish(static_cast<KKZipFile*>(data));
}

void ZipSave_OnWritten(const ZipAsyncOutcome& outcome, void* user) {
  auto* zip = static_cast<KKZipFile*>(user);
  if (Zip_ReportSavedFiles(outcome)) zip->status = -1;
  Zip_PostEvent(zip->requestId, zip->status);
  zip->saving = false;
  ObjectContainer_Remove(zip);
}

void ZipSave_Write(void* data) {
  auto* zip = static_cast<KKZipFile*>(data);
  if (Zip_QueueSave(zip->archiveBuffer, zip->outputPath, ZipSave_OnWritten, zip) < 0) {
    DebugConsole->Output("Couldn't write file: %s\n", zip->outputPath);
    zip->status = -1;
    Zip_LowerBufferCount(zip->archiveBuffer);
    Zip_PostEvent(zip->requestId, zip->status);
    zip->saving = false;
    ObjectContainer_Remove(zip);
  }
}

// Job thread: the loaded files deflated into a new archive.
void ZipSave_Build(void* data) {
  auto* zip = static_cast<KKZipFile*>(data);
  IBuffer* archiveBuffer = Buffer_Get(zip->archiveBuffer);
  IBuffer* scratch = Buffer_Get(zip->scratchBuffer);
  if (!archiveBuffer || !scratch) {
    DebugConsole->Output("Couldn't save buffers for zip: %s\n", zip->outputPath);
    zip->status = -1;
  }
  if (zip->status == 0) {
    int32_t error = 0;
    ZipArchive* archive = ZipArchive_OpenBuffer(archiveBuffer, scratch, &error);
    if (!archive) {
      DebugConsole->Output("Couldn't start creation of zip: %s\n", zip->outputPath);
      zip->status = -1;
    } else {
      for (KKZipFile::Entry& e : zip->entries) {
        IBuffer* loaded = Buffer_Get(e.buffer);
        if (!loaded) continue;
        ZipSource* source = ZipSource_FromMemory(archive, loaded->data, loaded->usedSize, false);
        // A name already in the archive is left out; the save goes on.
        if (source && ZipArchive_Add(archive, e.name, source) < 0) ZipSource_Free(source);
      }
      if (ZipArchive_Close(archive) != 0) {
        DebugConsole->Output("Couldn't finish creation of zip: %s\n", zip->outputPath);
        zip->status = -1;
      }
    }
  }
  if (zip->status == 0) {
    for (KKZipFile::Entry& e : zip->entries) Zip_LowerBufferCount(e.buffer);
    Zip_LowerBufferCount(zip->scratchBuffer);
    if (g_pJobManager->SubmitJob(ZipSave_Write, 0, zip, -1, nullptr, 0, true) >= 0) return;
    DebugConsole->Output("Unable to start job to write zip file %s\n", zip->outputPath);
    zip->status = -1;
    // The finish below lowers every count once more; these were lowered already.
    Zip_RaiseBufferCount(zip->scratchBuffer);
    for (KKZipFile::Entry& e : zip->entries) Zip_RaiseBufferCount(e.buffer);
  }
  // The keep-alive container and the event belong to the main thread.
  if (g_pJobManager->SubmitJob(ZipSave_FinishJob, 0, zip, -1, nullptr, 0, true) < 0) ZipSave_Finish(zip);
}

void ZipSave_OnFileLoaded(const ZipAsyncOutcome& outcome, void* user) {
  auto* zip = static_cast<KKZipFile*>(user);
  bool failed = !outcome.succeeded;
  if (outcome.fileCount == 0 && !outcome.succeeded)
    DebugConsole->Output("Couldn't load file <unknown> to add to zip\n");
  for (int32_t i = 0; i < outcome.fileCount; ++i) {
    const ZipAsyncFile& f = outcome.files[i];
    const bool exists = Buffer_Get(f.buffer) != nullptr;
    if (!outcome.succeeded) {
      if (zip) {
        DebugConsole->Output("Couldn't load file: %s to add to zip: %s\n", f.name, zip->outputPath);
      } else {
        DebugConsole->Output("Couldn't load file: %s to add to zip\n", f.name);
      }
    }
    if (!exists) {
      DebugConsole->Output("Couldn't load file: %s, as buffer %d no longer exists\n", f.name, f.buffer);
      failed = true;
    }
  }
  if (!zip) return;
  if (failed) zip->status = -1;
  if (zip->pendingLoads.fetch_sub(1) != 1) return;
  if (zip->status == 0) {
    if (g_pJobManager && g_pJobManager->SubmitJob(ZipSave_Build, 0, zip, -1, nullptr, 0, false) >= 0) return;
    zip->status = -1;
  }
  ZipSave_Finish(zip);
}

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  result = RValue(-1.0);
  int32_t level = 0;
  if (argc > 0) {
    level = Arg_GetInt32(args, 0);
    if (level < 0 || level > 9) {
      DebugConsole->Output(
          "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting "
          "to "
          "default\n",
          level);
      level = 0;
    }
  }
  RValue_SetObject(&result, new KKZipFile(level));
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  result = RValue(-1.0);
  if (argc < 3) return Error_ReportText("zip_add_file() - wrong number of arguments passed to function");
  KKZipFile* zip = ZipArg(args, 0);
  if (!zip) return Error_ReportText("zip_add_file() - first argument should be zip file object");
  if (!IsString(args[1])) {
    return Error_ReportText(
        "zip_add_file() - second argument should be path to destination location in zip file");
  }
  if (!IsString(args[2]))
    return Error_ReportText("zip_add_file() - third argument should be path to source file");
  const int32_t extra = argc > 3 ? Arg_GetInt32(args, 3) : 0;
  if (zip->saving) {
    return Error_ReportText(
        "zip_add_file() - can't add new file as specified zip file is currently being saved");
  }
  zip->entries.push_back(
      KKZipFile::Entry{String_Dup(Arg_GetString(args, 1)), String_Dup(Arg_GetString(args, 2)), extra, -1});
  result = RValue(0.0);
}

void F_ZipSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  result = RValue(-1.0);
  if (Buffer_AsyncGroupActive()) {
    return Error_ReportText(
        "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  }
  if (argc != 2) return Error_ReportText("zip_save() - wrong number of arguments passed to function");
  KKZipFile* zip = ZipArg(args, 0);
  if (!zip) return Error_ReportText("zip_save() - first argument should be zip file object");
  if (!IsString(args[1])) return Error_ReportText("zip_save() - second argument should be output path");
  if (zip->saving) {
    return Error_ReportText(
        "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  }
  zip->requestOption = 0;
  // Every save starts sound: an earlier failure is not carried over.
  zip->status = 0;
  zip->requestId = -1;
  ObjectContainer_Add(zip);
  String_Free(zip->outputPath);
  zip->outputPath = String_Dup(Arg_GetString(args, 1));
  zip->saving = true;

  if (zip->archiveBuffer >= 0) Buffer_DeleteUnlessInUse(zip->archiveBuffer);
  if (zip->scratchBuffer >= 0) Buffer_DeleteUnlessInUse(zip->scratchBuffer);
  zip->archiveBuffer = Buffer_Create(0, buffer_grow, 1);
  zip->scratchBuffer = Buffer_Create(0, buffer_grow, 1);
  if (!Buffer_Get(zip->archiveBuffer) || !Buffer_Get(zip->scratchBuffer)) {
    zip->saving = false;
    ObjectContainer_Remove(zip);
    return Error_ReportText("zip_save() - couldn't create buffer for output zip");
  }
  for (KKZipFile::Entry& e : zip->entries) {
    if (e.buffer >= 0) Buffer_DeleteUnlessInUse(e.buffer);
    e.buffer = -1;
  }
  Zip_RaiseBufferCount(zip->archiveBuffer);
  Zip_RaiseBufferCount(zip->scratchBuffer);
  const int32_t count = static_cast<int32_t>(zip->entries.size());
  zip->pendingLoads = count;
  int32_t queued = 0;
  for (int32_t i = 0; i < count; ++i) {
    KKZipFile::Entry& e = zip->entries[static_cast<size_t>(i)];
    e.buffer = Buffer_Create(0, buffer_grow, 1);
    const int32_t id = Zip_QueueLoad(e.buffer, e.path, ZipSave_OnFileLoaded, zip);
    if (id < 0) {
      --zip->pendingLoads;
      Buffer_Delete(e.buffer);
      e.buffer = -1;
      continue;
    }
    if (queued == 0) zip->requestId = id;
    ++queued;
  }
  if (queued > 0) {
    result = RValue(static_cast<double>(zip->requestId));
    return;
  }
  zip->saving = false;
  Zip_LowerBufferCount(zip->archiveBuffer);
  Zip_LowerBufferCount(zip->scratchBuffer);
  ObjectContainer_Remove(zip);
}

}  // namespace

void IO_RegisterZipCreateBuiltins() {
  Code_Function_Add("zip_create", F_ZipCreate, -1);
  Code_Function_Add("zip_add_file", F_ZipAddFile, 3);
  Code_Function_Add("zip_save", F_ZipSave, 2);
}
