// The hand-down from the version-11 reader to the readers of older model
// files. Those readers have not landed yet: until they do, a buffer without
// the version-11 header is read by none, the debug console says what was
// skipped, and the caller reports the buffer as no valid model.
#include "game/model/pmf_model.h"

RValue model::LoadOlderVersion(const RValue&, const RValue&, const RValue&) {
  DebugConsole->Output("pmf_model_load_from_buffer: the readers of older model files are not built yet, skipped\n");
  RValue none;
  RValue_ConstructUndefined(&none);
  return none;
}
