#pragma once
// The script-visible zip object of zip_create: the files listed for an
// archive and the state of its save.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/objects/object_base.h"

constexpr int32_t OBJECT_KIND_ZIPFILE = 28;

class KKZipFile : public KKObjectBase {
 public:
  explicit KKZipFile(int32_t level);
  ~KKZipFile() override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  struct Entry {
    char* name;  // in the archive
    char* path;  // of the source file
    int32_t extra;
    int32_t buffer;  // loaded by the last save, or -1
  };

  int32_t requestId = -1;        // the first load of the current save; the id its event carries
  int32_t compressionLevel = 0;  // stored only: entries are always deflated at level 9
  std::atomic<int32_t> pendingLoads{0};
  std::atomic<bool> saving{false};
  char* outputPath = nullptr;
  int32_t archiveBuffer = -1;
  int32_t scratchBuffer = -1;
  std::atomic<int32_t> status{0};
  int64_t requestOption = 0;
  std::vector<Entry> entries;
};
