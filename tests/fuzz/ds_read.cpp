// Every ds_*_read reader on any text: the first byte picks the structure
// (low bits) and the legacy flag (bit 3), the rest is the text. What was
// read is written back.
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"
#include "ds_fuzz_env.h"

namespace {

template <typename T>
void ReadAndWrite(T* ds, const char* text, bool legacy) {
  ds->ReadText(text, legacy);
  char* back = nullptr;
  ds->WriteText(&back);
  KK_FREE(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DsFuzz_Init();
  const bool legacy = (data[0] & 8) != 0;
  std::string text = DsFuzz_Text(data + 1, size - 1);
  ErrorSuppressGuard quiet;
  switch (data[0] % 6) {
    case 0: {
      CDS_Map map;
      ReadAndWrite(&map, text.c_str(), legacy);
      break;
    }
    case 1: {
      CDS_List list;
      ReadAndWrite(&list, text.c_str(), legacy);
      break;
    }
    case 2: {
      CDS_Stack stack;
      ReadAndWrite(&stack, text.c_str(), legacy);
      break;
    }
    case 3: {
      CDS_Queue queue;
      ReadAndWrite(&queue, text.c_str(), legacy);
      break;
    }
    case 4: {
      CDS_Grid grid(0, 0);
      ReadAndWrite(&grid, text.c_str(), legacy);
      break;
    }
    default: {
      CDS_Priority priority;
      ReadAndWrite(&priority, text.c_str(), legacy);
      break;
    }
  }
  DsFuzz_CleanUp();
  return 0;
}
