#include "shell/builtins/release_mode.h"

#include <vector>

#include "core/code/runner_globals.h"
#include "core/errors/console.h"
#include "ds/collections/ds_builtins.h"

namespace {

struct BodyPair {
  const char* name;
  TQL_BuiltinFunction checked;
  TQL_BuiltinFunction unchecked;
};

std::vector<BodyPair>& Pairs() {
  static std::vector<BodyPair> pairs;
  return pairs;
}

}  // namespace

void ReleaseMode_RegisterPair(const char* name, TQL_BuiltinFunction checked, TQL_BuiltinFunction unchecked) {
  Pairs().push_back({name, checked, unchecked});
}

void ReleaseMode_ForgetPairs() {
  Pairs().clear();
}

void SetReleaseMode(bool checks) {
  Runner_CheckedMode() = checks;
  DsGrid_RegisterAccessors(checks);
  if (Pairs().empty()) {
    DebugConsole->Output("runner: no vertex builtins with unchecked bodies yet, none rebound\n");
    return;
  }
  for (const BodyPair& pair : Pairs())
    Code_Function_Replace(pair.name, checks ? pair.checked : pair.unchecked);
}
