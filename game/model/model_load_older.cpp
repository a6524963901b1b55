// The hand-down from the version-11 reader to the readers of older model
// files: version 10, which hands on to versions 6 to 8.
#include "game/model/old_model_scripts.h"
#include "game/model/pmf_model.h"

RValue model::LoadOlderVersion(const RValue& buffer, const RValue& path, const RValue& model) {
  return tql::CallScript(tql_Script_pmf_model_load_v10_from_buffer, {buffer, path, model});
}
