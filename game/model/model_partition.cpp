// The model's partition_rig method: splitting its parts by sub-rig so that
// each draw uploads at most the bones one shader can hold. Its place is kept
// here until the partitioning lands; a call says so on the debug console and
// changes nothing.
#include "game/model/model_scripts.h"

TQL_SCRIPT(tql_Method_pmf_model_partition_rig) {
  ScriptFrame frame("tql_Method_pmf_model_partition_rig");
  DebugConsole->Output("partition_rig: rig partitioning is not built yet, the model is left as it was\n");
  RValue_AssignUndefined(&result);
  return result;
}
