// zip_unzip and zip_unzip_async: every file of an archive into a folder of
// the save area, at once or through a load, then extraction jobs and saves
// batch by batch, that end in one asynchronous save/load event. Neither
// starts when the files would not fit the free space.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/files/io_builtins.h"
#include "io/files/save_area.h"
#include "io/zip/zip_archive.h"
#include "io/zip/zip_pipeline.h"

namespace {

constexpr int32_t kPathSize = 1024;

struct UnzipFile {
  char* path;
  int32_t buffer;
};

struct UnzipRequest {
  int32_t id = -1;
  char* archivePath = nullptr;
  char* folder = nullptr;
  int32_t archiveBuffer = -1;
  std::atomic<int32_t> pendingSaves{0};
  int32_t fileCount = 0;
  int32_t status = 0;
  int32_t requestOption = 0;
  UnzipFile* files = nullptr;  // the batch being written
  // Open from the first extraction until the last entry was read; between
  // batches only one thread at a time holds it (the job, then the saves).
  ZipArchive* archive = nullptr;
  int32_t nextEntry = 0;
};

void DropArchiveBuffer(UnzipRequest* r) {
  if (!Buffer_Get(r->archiveBuffer)) return;
  Zip_LowerBufferCount(r->archiveBuffer);
  Buffer_Delete(r->archiveBuffer);
  r->archiveBuffer = -1;
}

void CloseArchive(UnzipRequest* r) {
  if (r->archive) ZipArchive_Close(r->archive);
  r->archive = nullptr;
  DropArchiveBuffer(r);
}

void FreeFiles(UnzipRequest* r) {
  for (int32_t i = 0; i < r->fileCount; ++i) {
    String_Free(r->files[i].path);
    if (r->files[i].buffer >= 0) Buffer_Delete(r->files[i].buffer);
  }
  delete[] r->files;
  r->files = nullptr;
  r->fileCount = 0;
}

void UnzipRequest_Free(UnzipRequest* r) {
  String_Free(r->archivePath);
  String_Free(r->folder);
  FreeFiles(r);
  if (r->archive) ZipArchive_Close(r->archive);
  delete r;
}

void Finish(UnzipRequest* r, int32_t status) {
  Zip_PostEvent(r->id, status);
  UnzipRequest_Free(r);
}

// From the extraction job: the event's map is made on the main thread, where
// every other map is made and used.
void FinishOnMainThread(UnzipRequest* r, int32_t status) {
  r->status = status;
  const auto finish = [](void* data) {
    auto* request = static_cast<UnzipRequest*>(data);
    Finish(request, request->status);
  };
  if (g_pJobManager->SubmitJob(finish, 0, r, -1, nullptr, 0, true) < 0) Finish(r, status);
}

void Unzip_OnFileSaved(const ZipAsyncOutcome& outcome, void* user);
void Unzip_Extract(void* data);

// A save that completes (or could not be queued) counts down; the last one
// of a batch lets the next batch be extracted, or reports after the last.
void SaveDone(UnzipRequest* r, bool failed) {
  if (failed) r->status = -1;
  if (r->pendingSaves.fetch_sub(1) != 1) return;
  if (!r->archive) return Finish(r, r->status);
  FreeFiles(r);
  if (g_pJobManager->SubmitJob(Unzip_Extract, 0, r, -1, nullptr, 0, false) < 0) {
    CloseArchive(r);
    Finish(r, -1);
  }
}

void Unzip_QueueSaves(void* data) {
  auto* r = static_cast<UnzipRequest*>(data);
  // The last completion frees the request: nothing of it is read after the
  // last save was queued.
  const int32_t n = r->fileCount;
  r->pendingSaves = n;
  for (int32_t i = 0; i < n; ++i) {
    const UnzipFile& f = r->files[i];
    if (Zip_QueueSave(f.buffer, f.path, Unzip_OnFileSaved, r) < 0) {
      DebugConsole->Output("Couldn't write file: %s\n", f.path);
      Zip_LowerBufferCount(f.buffer);
      SaveDone(r, true);
    }
  }
}

void Unzip_OnFileSaved(const ZipAsyncOutcome& outcome, void* user) {
  auto* r = static_cast<UnzipRequest*>(user);
  SaveDone(r, Zip_ReportSavedFiles(outcome));
}

void AppendFile(UnzipRequest* r, const UnzipFile& file) {
  auto* grown = new UnzipFile[static_cast<size_t>(r->fileCount) + 1];
  for (int32_t i = 0; i < r->fileCount; ++i) grown[i] = r->files[i];
  grown[r->fileCount++] = file;
  delete[] r->files;
  r->files = grown;
}

// The first extraction opens the archive and weighs it against the free
// space; false when the request was finished instead.
bool OpenArchive(UnzipRequest* r) {
  IBuffer* source = Buffer_Get(r->archiveBuffer);
  if (!source) {
    FinishOnMainThread(r, -1);
    return false;
  }
  int32_t error = 0;
  r->archive = ZipArchive_OpenBuffer(source, nullptr, &error);
  if (!r->archive) {
    DropArchiveBuffer(r);
    DebugConsole->Output("Unable to open %s for decompression\n", r->archivePath);
    FinishOnMainThread(r, -1);
    return false;
  }
  if (!Unzip_FitsFreeSpace(r->archive, r->archivePath, r->folder)) {
    CloseArchive(r);
    FinishOnMainThread(r, -1);
    return false;
  }
  return true;
}

// One batch: entries from the next one on until the batch's bytes reach
// the bound; their files are saved before the next batch is read.
void Unzip_Extract(void* data) {
  auto* r = static_cast<UnzipRequest*>(data);
  if (!r->archive && !OpenArchive(r)) return;
  ZipArchive* archive = r->archive;
  const int32_t n = ZipArchive_GetEntryCount(archive);
  int64_t held = 0;
  while (r->nextEntry < n && (r->fileCount == 0 || held < Zip_UnzipBatchBytes())) {
    const int32_t i = r->nextEntry++;
    UnzipEntry entry;
    const UnzipEntryResult result = Unzip_ReadEntry(archive, i, r->folder, &entry);
    if (result == UNZIP_ENTRY_FAILED) r->status = -1;
    if (result != UNZIP_ENTRY_READ) continue;
    const int32_t buffer =
        Buffer_CreateFromMemory(entry.block, static_cast<int32_t>(entry.size), true, buffer_fixed, 1);
    if (!Buffer_Get(buffer)) {
      DebugConsole->Output("Couldn't allocate buffer for file %s in zip %s\n", entry.name, r->archivePath);
      KK_FREE(entry.block);
      r->status = -1;
      continue;
    }
    Zip_RaiseBufferCount(buffer);
    AppendFile(r, UnzipFile{String_Dup(entry.path), buffer});
    held += entry.size;
  }
  if (r->nextEntry >= n) CloseArchive(r);
  // An archive with nothing (more) to write still reports.
  if (r->fileCount == 0) {
    FinishOnMainThread(r, r->status);
    return;
  }
  if (g_pJobManager->SubmitJob(Unzip_QueueSaves, 0, r, -1, nullptr, 0, true) < 0) {
    DebugConsole->Output("Unable to start job to write files from zip %s\n", r->archivePath);
    for (int32_t i = 0; i < r->fileCount; ++i) Zip_LowerBufferCount(r->files[i].buffer);
    CloseArchive(r);
    FinishOnMainThread(r, -1);
  }
}

void Unzip_OnZipLoaded(const ZipAsyncOutcome& outcome, void* user) {
  auto* r = static_cast<UnzipRequest*>(user);
  r->id = outcome.id;
  bool failed = !outcome.succeeded;
  if (outcome.succeeded) {
    bool submitted = false;
    for (int32_t i = 0; i < outcome.fileCount && !submitted; ++i) {
      const ZipAsyncFile& f = outcome.files[i];
      if (!Buffer_Get(f.buffer)) {
        DebugConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", f.name, f.buffer);
        failed = true;
        continue;
      }
      r->archiveBuffer = f.buffer;
      r->pendingSaves = 0;
      if (!g_pJobManager || g_pJobManager->SubmitJob(Unzip_Extract, 0, r, -1, nullptr, 0, false) < 0) {
        failed = true;
        break;
      }
      submitted = true;
    }
    if (submitted) return;
    failed = true;
  } else {
    for (int32_t i = 0; i < outcome.fileCount; ++i) {
      const ZipAsyncFile& f = outcome.files[i];
      DebugConsole->Output("Couldn't load zip file: %s\n", f.name);
      if (!Buffer_Get(f.buffer)) {
        DebugConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", f.name, f.buffer);
      }
    }
  }
  if (failed) {
    DropArchiveBuffer(r);
    Finish(r, -1);
  }
}

// The archive path in the readers' order (save area, then the game's
// files, else the save area where it is missing); the folder for saving.
void ResolvePaths(const RValue* args, char* archive, char* folder) {
  const char* name = Arg_GetString(args, 0);
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    LoadSave_GetBundlePath(archive, kPathSize, name);
  } else {
    LoadSave_GetSavePath(archive, kPathSize, name);
  }
  LoadSave_GetSavePath(folder, kPathSize, Arg_GetString(args, 1));
}

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  result = RValue(0.0);
  char archive[kPathSize], folder[kPathSize];
  ResolvePaths(args, archive, folder);
  result = RValue(static_cast<double>(Unzip_ToFolder(archive, folder)));
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  result = RValue(0.0);
  char archive[kPathSize], folder[kPathSize];
  ResolvePaths(args, archive, folder);
  result = RValue(static_cast<double>(Unzip_StartAsync(archive, folder)));
}

}  // namespace

UnzipEntryResult Unzip_ReadEntry(ZipArchive* archive, int32_t index, const char* folder, UnzipEntry* out) {
  const char* name = ZipArchive_GetName(archive, index, true);
  out->name = name ? name : "";
  if (!name) return UNZIP_ENTRY_SKIPPED;
  // By index, never by name again: a name found afresh would give names
  // differing only in case, or repeated, the first one's data, and cost a
  // walk of the directory per entry.
  ZipEntryReader* reader = ZipEntry_OpenIndex(archive, index);
  ZipStat st{};
  if (ZipArchive_StatIndex(archive, index, &st) != 0) {
    if (reader) ZipEntry_Close(reader);
    return UNZIP_ENTRY_SKIPPED;
  }
  if (st.size == 0) {
    if (reader) ZipEntry_Close(reader);
    return UNZIP_ENTRY_EMPTY;
  }
  // Entry names come from outside: none may leave the destination folder,
  // whatever the sandbox allows.
  const char* problem = nullptr;
  if (Zip_UnsafeEntryName(name)) {
    problem = "its name leaves the destination folder";
  } else if (std::snprintf(out->path, sizeof out->path, "%s/%s", folder, name) >=
             static_cast<int>(sizeof out->path)) {
    problem = "its output path is too long";
  } else if (static_cast<int64_t>(st.size) > Zip_EntrySizeLimit() || st.size > INT32_MAX) {
    problem = "it is larger than the entry size limit";
  }
  if (problem) {
    DebugConsole->Output("UNZIP: skipped entry %s: %s\n", name, problem);
    if (reader) ZipEntry_Close(reader);
    return UNZIP_ENTRY_FAILED;
  }
  // Written only when read whole, so the block needs no zero fill.
  auto* block = reader ? static_cast<uint8_t*>(KK_MALLOC(st.size)) : nullptr;
  uint32_t done = 0;
  while (block && done < st.size) {
    const int32_t want = static_cast<int32_t>(st.size - done);
    const int32_t got = ZipEntry_Read(reader, block + done, want);
    if (got != want) std::puts("read underflow detected");
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  const int32_t closed = reader ? ZipEntry_Close(reader) : -1;
  // A file that could not be read whole is not written at all.
  if (!block || done != st.size || closed != 0) {
    if (!reader || !block) std::puts("read underflow detected");
    DebugConsole->Output("UNZIP: Failed to read compressed file entry %s\n", name);
    KK_FREE(block);
    return UNZIP_ENTRY_FAILED;
  }
  out->block = block;
  out->size = st.size;
  return UNZIP_ENTRY_READ;
}

bool Unzip_FitsFreeSpace(ZipArchive* archive, const char* archivePath, const char* folder) {
  int64_t total = 0;
  const int32_t n = ZipArchive_GetEntryCount(archive);
  for (int32_t i = 0; i < n; ++i) {
    ZipStat st{};
    // Entries too large to be extracted are skipped, so they take nothing.
    if (ZipArchive_StatIndex(archive, i, &st) == 0 && st.size <= INT32_MAX &&
        static_cast<int64_t>(st.size) <= Zip_EntrySizeLimit()) {
      total += st.size;
    }
  }
  const int64_t free = LoadSave_FreeSpace(folder);
  if (free < 0 || total <= free) return true;
  DebugConsole->Output("UNZIP: %s was not unzipped: its files take %lld bytes, more than the %lld free\n",
                       archivePath, static_cast<long long>(total), static_cast<long long>(free));
  return false;
}

int32_t Unzip_ToFolder(const char* archivePath, const char* folder) {
  int32_t error = 0;
  ZipArchive* archive = ZipArchive_Open(archivePath, &error);
  if (!archive) {
    DebugConsole->Output("Unable to open %s for decompression\n", archivePath);
    return 0;
  }
  if (!Unzip_FitsFreeSpace(archive, archivePath, folder)) {
    ZipArchive_Close(archive);
    return 0;
  }
  const int32_t n = ZipArchive_GetEntryCount(archive);
  for (int32_t i = 0; i < n; ++i) {
    UnzipEntry entry;
    if (Unzip_ReadEntry(archive, i, folder, &entry) != UNZIP_ENTRY_READ) continue;
    if (!LoadSave_WriteFile(entry.path, entry.block, static_cast<int32_t>(entry.size))) {
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o");
    }
    KK_FREE(entry.block);
  }
  ZipArchive_Close(archive);
  return n;
}

int32_t Unzip_StartAsync(const char* archivePath, const char* folder) {
  if (Buffer_AsyncGroupActive()) {
    Error_ReportText(
        "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return -1;
  }
  auto* r = new UnzipRequest();
  r->archivePath = String_Dup(archivePath);
  r->folder = String_Dup(folder);
  r->archiveBuffer = Buffer_Create(0, buffer_grow, 1);
  const int32_t id = Zip_QueueLoad(r->archiveBuffer, archivePath, Unzip_OnZipLoaded, r);
  if (id < 0) {
    Buffer_Delete(r->archiveBuffer);
    r->archiveBuffer = -1;
    UnzipRequest_Free(r);
  }
  return id;
}

void IO_RegisterZipBuiltins() {
  Code_Function_Add("zip_unzip", F_ZipUnzip, 2);
  Code_Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2);
  IO_RegisterZipCreateBuiltins();
}
