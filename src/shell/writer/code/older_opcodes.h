#pragma once
// Byte code of the older CODE layout uses an older opcode numbering, which
// the runner maps onto the current one when it loads the file. This turns
// current byte code back into that numbering.
#include <cstdint>
#include <vector>

namespace datafile {

// Rewrites every instruction word in place: the opcode's low 5 bits become
// the older number (flag bits 5-7 stay); a comparison (set) becomes one of
// the six older comparison opcodes, 16 + its kind, with bits 8-15 cleared.
// Throws WriterError for an instruction that has no older form (push.l,
// push.g, push.b, push.i, popz, and comparison kinds above 6).
void TranslateToOlderOpcodes(std::vector<uint8_t>& code);

}  // namespace datafile
