#pragma once
// The frame profiler: runner stages, code objects and builtin calls open and
// close timed sections that form a call tree of call counts and microseconds.
// Every recorded time leaves out the profiler's own cost. Results go to the
// -profiledump file and to the debugger's status packet.
//
// The flag call sites test before Push and Pop is Profiler_Enabled() of the
// core (the profiler's `active` flag): set only inside frames that began
// while profiling was enabled and not paused.
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Section kinds in the key's top 4 bits.
enum ProfileKind : int32_t { kProfileBuiltin = 0, kProfileCode = 1, kProfileRunner = 6 };
constexpr int kProfileRunnerLabels = 27;
extern const char* const kProfileRunnerLabel[kProfileRunnerLabels];

inline uint32_t Profile_Key(int32_t kind, int32_t id) {
  return (static_cast<uint32_t>(kind) << 28) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

struct ProfileNode {
  uint32_t key = 0;
  uint64_t calls = 0;
  uint64_t totalTime = 0;
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  int32_t frameTime = 0;
};

struct ProfileMarker {
  int32_t kind, id, node;
  uint64_t start;
};

class Profiler {
 public:
  void Start(const char* dumpFile, int dumpIntervalSeconds);
  void Push(int32_t kind, int32_t id);
  void Pop();
  void FrameBegin();
  void FrameEnd();
  void StepBegin();
  void StepEnd();
  void SetEnabled(bool on);
  void SetPaused(bool on);
  void DumpToFile();
  void DumpAtExit();
  void Free();
  void WriteDebugData(IBuffer* buffer);

  uint64_t overhead = 0;
  std::vector<ProfileMarker> markers;
  std::vector<ProfileNode> nodes;
  bool started = false, enabled = false, paused = false, inFrame = false;
  bool captureForDebugger = false, dumpToFile = false;
  std::string dumpFileName;
  // The data file's path, for the dump's first line (the shell gives it).
  std::string gameFile;
  uint64_t lastDumpTime = 0;
  std::vector<const char*> codeNames;
  bool codeNamesBuilt = false;
  int32_t dumpInterval = 0;
  int32_t frameCount = 0;
  uint32_t builtinCount = 0, codeCount = 0;
  uint64_t frameStart = 0;
  uint64_t frameBusyTotal = 0, frameIntervalTotal = 0;
  uint64_t stepStart = 0, stepTotal = 0, lastStepTime = 0;
  int32_t currentNode = 0;
  std::vector<int32_t> samples;  // size() is the sample capacity
  int32_t sampleCount = 0;

 private:
  int32_t FindOrAdd(int32_t kind, int32_t id);
  void AddRoot();
  void AppendSamples(int64_t frameTime);
};

Profiler& Profiler_Get();
// The previous frame's overhead, which the frame pacing leaves out of the
// time the last frame took while profiling.
uint64_t& Profiler_PreviousOverhead();

// A section of the section stack opened and closed.
void Profiler_PushSection(int32_t kind, int32_t id);
void Profiler_PopSection();
