// The profiler's call tree, its frames and the debugger's section.
#include "debug/profiler.h"

#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/errors/debug_counters.h"
#include "core/values/value.h"
#include "io/files/save_area.h"
#include "world/variables/global_variables.h"

const char* const kProfileRunnerLabel[kProfileRunnerLabels] = {"HandleCollision",
                                                               "Collision_Instance",
                                                               "Compute_BoundingBox",
                                                               "PreciseCollision",
                                                               "HandleStep",
                                                               "HandleInstanceMovement",
                                                               "PhysicsWorldUpdate",
                                                               "UpdateActiveLists",
                                                               "HandleAlarm",
                                                               "HandleMouse",
                                                               "HandleOther",
                                                               "ParticleSystem_UpdateAll",
                                                               "DrawRoom",
                                                               "DrawTheRoom",
                                                               "GraphicsFlush",
                                                               "SpriteDraw",
                                                               "SpriteDrawSimple",
                                                               "SoundTick",
                                                               "ProcessMessages",
                                                               "Mainloop_Process",
                                                               "RoomSpeedSync",
                                                               "DoAStep",
                                                               "RoundTrip",
                                                               "ProfileCode",
                                                               "TickDebugger",
                                                               "Start_Frame",
                                                               "End_Frame"};

namespace {

constexpr size_t kMarkerStart = 10, kMarkerGrowth = 10, kNodeStart = 128;
constexpr int32_t kSampleStart = 32768;
constexpr int32_t kStepId = 21;
constexpr int kSavePathCapacity = 1024;

uint64_t Now() {
  return static_cast<uint64_t>(Timing_Time());
}

bool& Active() {
  return Profiler_Enabled();
}

bool HasDirectory(const std::string& name) {
  return name.find_first_of("/\\") != std::string::npos;
}

}  // namespace

Profiler& Profiler_Get() {
  static Profiler profiler;
  return profiler;
}

uint64_t& Profiler_PreviousOverhead() {
  static uint64_t overhead = 0;
  return overhead;
}

void Profiler::AddRoot() {
  nodes.clear();
  nodes.push_back(ProfileNode{});
  currentNode = 0;
}

void Profiler::Start(const char* dumpFile, int dumpIntervalSeconds) {
  started = true;
  enabled = paused = inFrame = false;
  dumpToFile = dumpFile != nullptr;
  const int32_t major = Runner_Globals().majorVersion;
  captureForDebugger = dumpFile == nullptr && major <= 1;
  lastDumpTime = 0;
  codeNames.clear();
  codeNamesBuilt = false;
  dumpFileName.clear();
  frameCount = 0;
  frameBusyTotal = frameIntervalTotal = stepTotal = lastStepTime = 0;
  frameStart = stepStart = 0;
  overhead = 0;
  dumpInterval = dumpIntervalSeconds;
  builtinCount = static_cast<uint32_t>(g_BuiltinCount);
  codeCount = static_cast<uint32_t>(Code_ListCount());
  markers.clear();
  markers.reserve(kMarkerStart);
  nodes.reserve(kNodeStart);
  Active() = false;
  AddRoot();
  samples.assign(captureForDebugger ? static_cast<size_t>(kSampleStart) : 0u, 0);
  sampleCount = 0;
  if (dumpFile == nullptr) return;
  enabled = true;
  dumpFileName = dumpFile;
  if (!HasDirectory(dumpFileName)) {
    char path[kSavePathCapacity];
    if (LoadSave_GetSavePath(path, sizeof(path), dumpFile) == 0) dumpFileName = path;
  }
}

int32_t Profiler::FindOrAdd(int32_t kind, int32_t id) {
  const uint32_t key = Profile_Key(kind, id);
  int32_t last = -1;
  for (int32_t child = nodes[static_cast<size_t>(currentNode)].firstChild; child != -1;
       child = nodes[static_cast<size_t>(child)].nextSibling) {
    if (nodes[static_cast<size_t>(child)].key == key) return child;
    last = child;
  }
  if (nodes.size() + 1 >= nodes.capacity()) nodes.reserve(nodes.capacity() * 2);
  ProfileNode node;
  node.key = key;
  nodes.push_back(node);
  const auto index = static_cast<int32_t>(nodes.size() - 1);
  if (last == -1)
    nodes[static_cast<size_t>(currentNode)].firstChild = index;
  else
    nodes[static_cast<size_t>(last)].nextSibling = index;
  return index;
}

void Profiler::Push(int32_t kind, int32_t id) {
  const uint64_t t0 = Now();
  currentNode = FindOrAdd(kind, id);
  if (markers.size() == markers.capacity()) markers.reserve(markers.capacity() + kMarkerGrowth);
  const uint64_t before = overhead;
  markers.push_back(ProfileMarker{kind, id, currentNode, 0});
  const uint64_t t1 = Now();
  markers.back().start = t0 - before;
  overhead += t1 - t0;
}

void Profiler::Pop() {
  const uint64_t now = Now();
  if (markers.empty()) return;
  const ProfileMarker marker = markers.back();
  markers.pop_back();
  const auto elapsed = static_cast<uint32_t>(now - overhead - marker.start);
  ProfileNode& node = nodes[static_cast<size_t>(marker.node)];
  ++node.calls;
  node.totalTime += elapsed;
  node.frameTime += static_cast<int32_t>(elapsed);
  currentNode = markers.empty() ? 0 : markers.back().node;
}

void Profiler::FrameBegin() {
  if (!enabled || paused) {
    Active() = false;
    frameStart = 0;
    return;
  }
  Active() = true;
  Profiler_PreviousOverhead() = overhead;
  inFrame = true;
  overhead = 0;
  markers.clear();
  currentNode = 0;
  const uint64_t now = Now();
  if (frameStart != 0) frameIntervalTotal += now - frameStart;
  frameStart = now;
}

void Profiler::StepBegin() {
  stepStart = Now() - overhead;
  lastStepTime = 0;
  Push(kProfileRunner, kStepId);
}

void Profiler::StepEnd() {
  Pop();
  const uint64_t d = Now() - overhead - stepStart;
  stepTotal += d;
  lastStepTime = d;
}

void Profiler::AppendSamples(int64_t frameTime) {
  const auto n = static_cast<int32_t>(nodes.size());
  const int32_t needed = sampleCount + 3 * n + 3;
  size_t capacity = samples.size() ? samples.size() : 1;
  while (static_cast<size_t>(needed) > capacity) capacity *= 2;
  if (capacity > samples.size()) samples.resize(capacity, 0);
  samples[static_cast<size_t>(sampleCount++)] = static_cast<int32_t>(frameTime);
  samples[static_cast<size_t>(sampleCount++)] = static_cast<int32_t>(lastStepTime);
  samples[static_cast<size_t>(sampleCount++)] = n;
  if (n < 2) return;
  for (ProfileNode& node : nodes) {
    const auto kind = static_cast<int32_t>(node.key >> 28), id = static_cast<int32_t>(node.key & 0x0FFFFFFFu);
    samples[static_cast<size_t>(sampleCount++)] = kind * 100000 + id;
    samples[static_cast<size_t>(sampleCount++)] = node.frameTime;
    node.frameTime = 0;
    samples[static_cast<size_t>(sampleCount++)] = static_cast<int32_t>(
        (static_cast<uint32_t>(node.firstChild) & 0xFFFFu) | (static_cast<uint32_t>(node.nextSibling) << 16));
  }
}

void Profiler::FrameEnd() {
  inFrame = false;
  if (!Active()) return;
  ++frameCount;
  const uint64_t now = Now();
  const uint64_t d = now - overhead - frameStart;
  frameBusyTotal += d;
  if (captureForDebugger) AppendSamples(static_cast<int64_t>(d));
  if (!dumpToFile || dumpInterval <= 0) return;
  if (lastDumpTime == 0) lastDumpTime = now;
  if (now - lastDumpTime > static_cast<uint64_t>(dumpInterval) * 1000000u) {
    DumpToFile();
    lastDumpTime = now;
  }
}

// Only a started profiler has its root node and its tables: a data file
// that turns the debugging aids off leaves it unstarted, and a debugger's
// status command must not make it record then.
void Profiler::SetEnabled(bool on) {
  enabled = on && started;
  if (!enabled) Active() = false;
}

void Profiler::SetPaused(bool on) {
  paused = on;
  if (on) Active() = false;
}

void Profiler::DumpAtExit() {
  if (started && dumpToFile && !dumpFileName.empty()) DumpToFile();
}

// Back to the state before Start, counts and totals included: the frames of
// a freed run must not reach the debugger's status packet of the next one.
void Profiler::Free() {
  if (!started) return;
  *this = Profiler{};
  Active() = false;
}

void Profiler::WriteDebugData(IBuffer* buffer) {
  if (buffer == nullptr) return;
  auto put = [buffer](int32_t type, double v) {
    RValue value(v);
    buffer->WriteValue(type, &value);
  };
  if (inFrame || frameCount == 0) {
    put(BUFFER_S32, 0);
    return;
  }
  put(BUFFER_S32, frameCount);
  put(BUFFER_F32, static_cast<float>(frameBusyTotal) / 1000.0f);
  put(BUFFER_F32, static_cast<float>(stepTotal) / 1000.0f);
  put(BUFFER_F32, static_cast<float>(frameIntervalTotal) / 1000.0f);
  put(BUFFER_S32, static_cast<double>(nodes.size()));
  if (nodes.size() >= 2) {
    for (const ProfileNode& node : nodes) {
      put(BUFFER_U32, (node.key >> 28) * 100000 + (node.key & 0x0FFFFFFFu));
      put(BUFFER_U32, static_cast<uint32_t>(node.calls));
      put(BUFFER_U32, static_cast<uint32_t>(node.totalTime));
      put(BUFFER_S32, node.firstChild);
      put(BUFFER_S32, node.nextSibling);
    }
  }
  if (captureForDebugger) {
    put(BUFFER_U32, 1);
    buffer->WriteArray(BUFFER_U8, reinterpret_cast<const uint8_t*>(samples.data()), sampleCount * 4);
    sampleCount = 0;
  } else {
    put(BUFFER_U32, 0);
  }
  frameCount = 0;
  frameBusyTotal = stepTotal = frameIntervalTotal = 0;
  markers.clear();
  AddRoot();
}

// ---- Sections ----

void Profiler_PushSection(int32_t kind, int32_t id) {
  Profiler_Get().Push(kind, id);
}
void Profiler_PopSection() {
  Profiler_Get().Pop();
}
