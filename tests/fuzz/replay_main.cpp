// Replays fuzz inputs without libFuzzer: every file named on the command line
// after the target's name, or found (sorted) in a folder named there, goes
// once through that target.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "replay_targets.h"

namespace fs = std::filesystem;

namespace {

void Replay(const ReplayTarget& target, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's size, so that the sanitizers see any read past it.
  std::vector<uint8_t> exact(bytes);
  target.run(exact.empty() ? nullptr : exact.data(), exact.size());
}

const ReplayTarget* FindTarget(const char* name) {
  size_t count = 0;
  const ReplayTarget* targets = ReplayTargets(&count);
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(targets[i].name, name) == 0) return &targets[i];
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const ReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\ntargets:");
    size_t count = 0;
    const ReplayTarget* targets = ReplayTargets(&count);
    for (size_t i = 0; i < count; ++i) std::fprintf(stderr, " %s", targets[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int replayed = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path arg(argv[i]);
    if (fs::is_directory(arg)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(arg)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) Replay(*target, file), ++replayed;
    } else if (fs::is_regular_file(arg)) {
      Replay(*target, arg), ++replayed;
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
      return 1;
    }
  }
  std::printf("replay: %d inputs\n", replayed);
  return 0;
}
