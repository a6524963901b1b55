// A saved frame blob and a session event record as a peer could send them:
// the blob's summary reads frame, room, instances, inputs and random state
// without leaving the bytes; the event's texts, fields and preferences stay
// inside the record; the preferences value is read from what it holds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "rollback/rollback_game.h"
#include "rollback/session/session_listener.h"
#include "rollback/session/sync.h"
#include "world/object.h"

namespace {
class Quiet : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};
Quiet g_quiet;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    GC_Init();
    // As in a running game, the container keeps the engine classes' prototypes.
    ObjectContainer_Create();
    Object_Init();
    Error_Context().gameDataLoaded = true;
    Error_Context().headless = true;
    DebugConsole = &g_quiet;
    Rollback_State().numPlayers = 2;
    Rollback_Inputs().inputBytes = 2;
    return true;
  }();
  (void)installed;
  std::vector<uint8_t> bytes(data, data + size);
  const auto length = static_cast<int32_t>(bytes.size());
  (void)Rollback_Checksum(bytes.data(), length);
  try {
    Rollback_StateSummary(bytes.data(), length);
  } catch (const KKTQLException&) {
    Error_State().occurred = false;
  }
  SessionEvent event;
  if (!bytes.empty()) std::memcpy(&event.code, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
  if (bytes.size() > 4)
    std::memcpy(event.body, bytes.data() + 4,
                bytes.size() - 4 < sizeof event.body ? bytes.size() - 4 : sizeof event.body);
  char text[SessionEvent::kBodyBytes + 1];
  event.CopyText(4, SessionEvent::kBodyBytes, text, sizeof text);
  event.CopyText(5, SessionEvent::kBodyBytes, text, sizeof text);
  event.CopyText(12, kSessionChatBytes, text, sizeof text);
  PrefsRecord record;
  record.size = event.PrefsSize();
  record.valid = 1;
  std::memcpy(record.data, event.PrefsData(), static_cast<size_t>(record.size));
  try {
    RValue value;
    Rollback_DeserializePrefs(record, &value);
  } catch (const KKTQLException&) {
    Error_State().occurred = false;
  }
  // What the preferences made is collected as a running game collects it;
  // without this every run's values piled up until the memory limit.
  GC_CollectAll();
  return 0;
}
