#include "shell/release_mode.h"

#include <vector>

#include "core/console.h"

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

bool& Runner_RuntimeChecks() {
  static bool checks = true;
  return checks;
}

void ReleaseMode_RegisterPair(const char* name, TQL_BuiltinFunction checked, TQL_BuiltinFunction unchecked) {
  Pairs().push_back({name, checked, unchecked});
}

void ReleaseMode_ForgetPairs() {
  Pairs().clear();
}

void SetReleaseMode(bool checks) {
  Runner_RuntimeChecks() = checks;
  if (Pairs().empty()) {
    DebugConsole->Output("runner: no grid or vertex builtins with unchecked bodies yet, none rebound\n");
    return;
  }
  for (const BodyPair& pair : Pairs()) Code_Function_Replace(pair.name, checks ? pair.checked : pair.unchecked);
}
