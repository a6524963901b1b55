#include "ds/csv.h"
#include "ds/ds_builtins.h"
#include "ds/json.h"
#include "ds_env.h"

void DsTest_RegisterBuiltins() {
  static const bool registered = (Ds_RegisterBuiltins(), Json_RegisterBuiltins(), Csv_RegisterBuiltins(), true);
  (void)registered;
}
