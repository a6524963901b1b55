// What the IDE sends after a command packet's magic and 44: the bytes go
// through the debugger's packet handler with a reply buffer, over a game
// state with a few live structures, a buffer and an instance. The packet
// is an exactly sized copy, so a read past its end is caught; every reply
// must be a whole frame whose length word says its size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "debug/debugger_link.h"
#include "debug/debugger_packets.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "io/buffers/buffer_table.h"
#include "net/tqs_protocol.h"
#include "world/instance.h"
#include "world/instance_ids.h"

namespace {

DummyConsole g_quiet;

void Init() {
  GC_Init();
  ObjectContainer_Create();
  Object_GlobalObject() = GC_AllocObject(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
  VM_Init();
  const int32_t list = DsList_Create();
  for (int k = 0; k < 60; ++k) {
    RValue v(static_cast<double>(k));
    DsTable_Lists().At(list)->Add(&v);
  }
  const int32_t map = DsMap_Create();
  (void)map;
  DsTable_Add(DsTable_Grids(), new CDS_Grid(3, 4));
  const int32_t buffer = Buffer_Create(2500, buffer_grow, 1);
  (void)buffer;
  (new CInstance(1, 2, 100000, 0, false))->RegisterID();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugConsole = &g_quiet;
  OutputConsole = &g_quiet;
  static const bool ready = (Init(), true);
  (void)ready;
  std::vector<uint8_t> packet(12 + size);
  Wire_Write32(packet.data(), kDebuggerMagic);
  Wire_Write32(packet.data() + 4, kDebuggerHeaderWord);
  Wire_Write32(packet.data() + 8, static_cast<uint32_t>(packet.size()));
  if (size > 0) std::memcpy(packet.data() + 12, data, size);
  Buffer_Standard reply(1024, buffer_grow, 1);
  ProcessDebugPacket(nullptr, &reply, packet.data(), static_cast<int64_t>(packet.size()));
  if (reply.position > 0) {
    uint32_t magic = 0, length = 0;
    std::memcpy(&magic, reply.data, 4);
    std::memcpy(&length, reply.data + 4, 4);
    if (magic != kDebuggerMagic || length != static_cast<uint32_t>(reply.position)) __builtin_trap();
  }
  // Nothing the packet did may outlive it: the link starts afresh.
  Debug_Shutdown();
  return 0;
}
