// The model's enable_compatibility method: converting its parts to the
// 36-byte standard vertex. Its place is kept here until the conversion
// lands; a call says so on the debug console and changes nothing.
#include "game/model/model_scripts.h"

TQL_SCRIPT(tql_Method_pmf_model_enable_compatibility) {
  ScriptFrame frame("tql_Method_pmf_model_enable_compatibility");
  DebugConsole->Output("enable_compatibility: the compatibility conversion is not built yet, the model is left as it was\n");
  RValue_AssignUndefined(&result);
  return result;
}
