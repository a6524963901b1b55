// FUNC and VARI: the records that start each name's occurrence chain, and
// the chain words inside the byte code, filled once every occurrence has its
// place in the file.
#include <string>

#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

namespace {

using Label = DataWriter::Label;

constexpr int64_t kStepLimit = int64_t{1} << 27;

Label First(const std::vector<Label>& occurrences) {
  return occurrences.empty() ? DataWriter::kNoLabel : occurrences.front();
}

// Distance from occurrence i to the next one; 0 for the last.
int64_t Step(DataWriter& d, const std::vector<Label>& occurrences, size_t i) {
  if (i + 1 == occurrences.size()) return 0;
  return static_cast<int64_t>(d.LabelOffset(occurrences[i + 1])) -
         static_cast<int64_t>(d.LabelOffset(occurrences[i]));
}

void ChainFunctions(DataWriter& w, std::vector<FunctionRef> functions, bool newer) {
  w.AtFinish([functions = std::move(functions), newer](DataWriter& d) {
    for (const FunctionRef& f : functions)
      for (size_t i = 0; i < f.occurrences.size(); ++i) {
        size_t at = d.LabelOffset(f.occurrences[i]) + (newer ? 0 : 4);
        d.PatchU32(at, static_cast<uint32_t>(Step(d, f.occurrences, i)));
      }
  });
}

// The step field is the low 28 bits (older: 29) of the reference, read as a
// signed number; the flag bits above it stay. The runner then keeps bits
// 27-31 and puts the id in bits 0-26, so a step must leave bits 27 and up
// clear: occurrences run forward through the file, less than 2^27 bytes
// apart, and an older reference cannot carry flag bit 28.
void ChainVariables(DataWriter& w, std::vector<VariableRef> variables, bool newer) {
  const int bits = newer ? 28 : 29;
  w.AtFinish([variables = std::move(variables), bits](DataWriter& d) {
    const uint32_t step_mask = (1u << bits) - 1;
    for (const VariableRef& v : variables)
      for (size_t i = 0; i < v.occurrences.size(); ++i) {
        size_t at = d.LabelOffset(v.occurrences[i]) + 4;
        uint32_t ref = d.ReadU32(at);
        int64_t step = Step(d, v.occurrences, i);
        if ((ref & step_mask) != 0 || step >= kStepLimit)
          throw WriterError("variable reference '" + v.name + "' cannot hold its occurrence chain");
        d.PatchU32(at, (ref & ~step_mask) | static_cast<uint32_t>(step));
      }
  });
}

void WriteLocals(DataWriter& w, std::span<const CodeLocalsDef> locals) {
  w.U32(static_cast<uint32_t>(locals.size()));
  for (const CodeLocalsDef& code : locals) {
    w.U32(static_cast<uint32_t>(code.locals.size()));
    w.String(code.code_name);
    for (size_t i = 0; i < code.locals.size(); ++i) {
      w.U32(static_cast<uint32_t>(i));  // not read by the runner
      w.String(code.locals[i]);
    }
  }
}

}  // namespace

void WriteFUNC(DataWriter& w, std::span<const FunctionRef> functions, std::span<const CodeLocalsDef> locals,
               uint8_t format_version) {
  const bool newer = format_version >= kFormatCodeEntries;
  if (!newer && !locals.empty()) throw WriterError("code locals need the newer function layout");
  w.BeginChunk("FUNC");
  if (newer) w.U32(static_cast<uint32_t>(functions.size()));
  for (const FunctionRef& f : functions) {
    w.String(f.name);
    w.U32(static_cast<uint32_t>(f.occurrences.size()));
    w.OffsetOf(First(f.occurrences));
  }
  if (newer) WriteLocals(w, locals);
  w.EndChunk();
  ChainFunctions(w, {functions.begin(), functions.end()}, newer);
}

void WriteVARI(DataWriter& w, const VariableCounts& counts, std::span<const VariableRef> variables,
               uint8_t format_version) {
  const bool newer = format_version >= kFormatCodeEntries;
  w.BeginChunk("VARI");
  if (newer) {
    w.I32(counts.globals);
    w.I32(counts.instances);
    w.I32(counts.max_locals);
  }
  for (const VariableRef& v : variables) {
    w.String(v.name);
    if (newer) {
      w.I32(v.kind);
      w.I32(v.id);
    }
    w.U32(static_cast<uint32_t>(v.occurrences.size()));
    w.OffsetOf(First(v.occurrences));
  }
  w.EndChunk();
  ChainVariables(w, {variables.begin(), variables.end()}, newer);
}

}  // namespace datafile
