// The profile dump: a text table of the sections merged by key, largest
// total first. Lines end in CR LF whatever the platform, as the table's
// readers expect.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/errors/console.h"
#include "debug/profiler.h"

namespace {

constexpr size_t kLineCapacity = 1023;  // at most 1022 characters a line
constexpr const char* kPlatformName = "Win32";

struct MergedEntry {
  uint32_t key;
  uint64_t calls;
  uint64_t totalTime;
};

// Formats one line and adds its newline; every newline becomes CR LF.
void Line(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string* out, const char* format, ...) {
  char buffer[kLineCapacity];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  for (const char* p = buffer; *p; ++p) {
    if (*p == '\n') out->push_back('\r');
    out->push_back(*p);
  }
  out->append("\r\n");
}

std::vector<MergedEntry> Merge(const std::vector<ProfileNode>& nodes) {
  std::vector<MergedEntry> merged;
  for (size_t i = 1; i < nodes.size(); ++i) {
    const ProfileNode& n = nodes[i];
    auto same =
        std::find_if(merged.begin(), merged.end(), [&](const MergedEntry& e) { return e.key == n.key; });
    if (same != merged.end()) {
      same->calls += n.calls;
      same->totalTime += n.totalTime;
    } else {
      merged.push_back(MergedEntry{n.key, n.calls, n.totalTime});
    }
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const MergedEntry& a, const MergedEntry& b) { return a.totalTime > b.totalTime; });
  return merged;
}

std::string NameOf(const Profiler& p, uint32_t key) {
  const auto kind = static_cast<int32_t>(key >> 28);
  const auto id = static_cast<int32_t>(key & 0x0FFFFFFFu);
  if (kind == kProfileRunner && id < kProfileRunnerLabels) {
    char label[256];
    std::snprintf(label, sizeof(label), "[%s]", kProfileRunnerLabel[id]);
    return label;
  }
  if (kind == kProfileCode && id < static_cast<int32_t>(p.codeNames.size()) &&
      p.codeNames[static_cast<size_t>(id)])
    return p.codeNames[static_cast<size_t>(id)];
  if (kind == kProfileBuiltin && static_cast<uint32_t>(id) < p.builtinCount && id < g_BuiltinCount &&
      g_BuiltinFunctions[id].name)
    return g_BuiltinFunctions[id].name;
  return "<?>";
}

void BuildCodeNames(Profiler* p) {
  if (p->codeNamesBuilt) return;
  p->codeNames.assign(static_cast<size_t>(Code_ListCount() > 0 ? Code_ListCount() : 0), nullptr);
  for (CCode* code = Code_ListHead(); code != nullptr; code = code->next) {
    if (code->index >= 0 && code->index < static_cast<int32_t>(p->codeNames.size()))
      p->codeNames[static_cast<size_t>(code->index)] = code->name;
  }
  p->codeNamesBuilt = true;
}

std::string Table(Profiler* p) {
  const float ms = static_cast<float>(p->frameBusyTotal) / 1000.0f;
  const float frames = static_cast<float>(p->frameCount);
  const float averageFrame = ms / frames;
  const float averageStep = (static_cast<float>(p->stepTotal) / 1000.0f) / frames;
  std::string out;
  Line(&out, "%s (%s)\n", p->gameFile.c_str(), kPlatformName);
  Line(&out, "%-30s %d", "Frame Count:", p->frameCount);
  Line(&out, "%-30s %d", "Frame total ms:", static_cast<int>(ms));
  Line(&out, "%-30s %.2f", "Average frame time(ms):", static_cast<double>(averageFrame));
  Line(&out, "%-30s %.2f", "Average step time(ms):", static_cast<double>(averageStep));
  Line(&out, "%s", "");
  Line(&out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  const double n = p->frameCount;
  for (const MergedEntry& e : Merge(p->nodes)) {
    const auto perFrame = static_cast<float>(static_cast<double>(e.totalTime) / n * 0.001);
    const auto perCall =
        static_cast<float>(static_cast<double>(e.totalTime) / static_cast<double>(e.calls) * 0.001);
    const auto callsPerFrame = static_cast<float>(static_cast<double>(e.calls) / n);
    Line(&out, "%-50s %-12.3f %-12.3f %.3f", NameOf(*p, e.key).c_str(), static_cast<double>(perFrame),
         static_cast<double>(perCall), static_cast<double>(callsPerFrame));
  }
  return out;
}

}  // namespace

void Profiler::DumpToFile() {
  DebugConsole->Output("Dumping profile data to %s\n", dumpFileName.c_str());
  FILE* file = std::fopen(dumpFileName.c_str(), "wb");
  if (file == nullptr) {
    DebugConsole->Output("...FAILED to open file\n");
    return;
  }
  BuildCodeNames(this);
  const std::string table = Table(this);
  std::fwrite(table.data(), 1, table.size(), file);
  std::fclose(file);
}
