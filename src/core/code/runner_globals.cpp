// Static construction of the runner's globals, ahead of the game code's.
#include "core/code/runner_globals.h"

#include <ios>

#include "core/code/variable_name_tables.h"

namespace {

bool g_constructed = false;

}  // namespace

VariableNameTables& VariableNameTables_Get() {
  static auto* tables = new VariableNameTables();
  return *tables;
}

// Order among the runner's objects (the owners of the later ones build
// them in their own modules):
//  1. the standard streams;
//  2. instance id table, collector registry and generation records;
//  3. the global- and instance-variable name tables (8 names, step 8);
//  4. byte-code dispatch cache, pending activation and object-change lists;
//  5. the neighbouring subsystems' tables, the three root time sources
//     (ids 0, 1, 2, counter left at 3) and the random state seeded with 0.
void RunnerGlobals_Construct() {
  if (g_constructed) return;
  static std::ios_base::Init streams;
  VariableNameTables_Get();
  g_constructed = true;
}

bool RunnerGlobals_Constructed() {
  return g_constructed;
}

bool& Runner_CheckedMode() {
  static bool checked = true;
  return checked;
}

bool& Runner_Running() {
  static bool running = false;
  return running;
}

int32_t BitWidth(uint32_t n) {
  int32_t count = 0;
  do {
    ++count;
    n >>= 1;
  } while (n != 0);
  return count;
}

namespace {

// Priority 200 runs before every default-priority initialiser, so game code
// registering names at static construction finds the tables built.
struct RunnerGlobalsInitialiser {
  RunnerGlobalsInitialiser() { RunnerGlobals_Construct(); }
};
[[gnu::init_priority(200)]] RunnerGlobalsInitialiser g_initialiser;

}  // namespace
