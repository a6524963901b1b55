#include "shell/writer/code/code_chunks.h"

#include <map>
#include <tuple>

#include "shell/writer/code/older_opcodes.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

namespace {

// Gathers the references of every byte code block into one list per name,
// each occurrence a label bound where the FUNC or VARI chunk wants it.
class ReferenceCollector {
 public:
  void Function(DataWriter& w, const std::string& name, size_t occurrence) {
    auto [it, added] = functions_.try_emplace(name, refs_.functions.size());
    if (added) refs_.functions.push_back({name, {}});
    refs_.functions[it->second].occurrences.push_back(Bound(w, occurrence));
  }
  void Variable(DataWriter& w, const VariableUse& use, size_t occurrence) {
    auto [it, added] = variables_.try_emplace(std::tuple(use.name, use.kind, use.id), refs_.variables.size());
    if (added) refs_.variables.push_back({use.name, use.kind, use.id, {}});
    refs_.variables[it->second].occurrences.push_back(Bound(w, occurrence));
  }
  CodeReferences Take() { return std::move(refs_); }

 private:
  static DataWriter::Label Bound(DataWriter& w, size_t offset) {
    DataWriter::Label label = w.NewLabel();
    w.BindAt(label, offset);
    return label;
  }
  CodeReferences refs_;
  std::map<std::string, size_t> functions_;
  std::map<std::tuple<std::string, int32_t, int32_t>, size_t> variables_;
};

void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  if (at + 4 > bytes.size()) throw WriterError("code reference past the end of its byte code");
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes one block of byte code with its string constants resolved.
void WriteBlock(DataWriter& w, const CodeBlob& blob, bool newer, ReferenceCollector& refs) {
  std::vector<uint8_t> bytes = blob.bytes;
  for (const StringUse& s : blob.strings) Store32(bytes, s.at, w.AddString(s.text));
  if (!newer) TranslateToOlderOpcodes(bytes);
  const size_t start = w.Offset();
  w.Bytes(bytes);
  for (const FunctionUse& f : blob.functions) refs.Function(w, f.name, start + f.at + (newer ? 4 : 0));
  for (const VariableUse& v : blob.variables) refs.Variable(w, v, start + v.at);
}

void CheckChild(std::span<const CodeEntryDef> entries, const CodeEntryDef& e) {
  if (e.parent < 0) {
    if (e.start_offset != 0)
      throw WriterError("code entry '" + e.name + "' has a start offset but no parent");
    return;
  }
  if (static_cast<size_t>(e.parent) >= entries.size() || entries[e.parent].parent >= 0)
    throw WriterError("code entry '" + e.name + "' names no parent entry");
  const CodeEntryDef& parent = entries[e.parent];
  if (!e.code.bytes.empty() || e.start_offset == 0 || e.start_offset % 4 != 0 ||
      e.start_offset >= parent.code.bytes.size())
    throw WriterError("code entry '" + e.name + "' does not start inside its parent's byte code");
}

void WriteNewerCODE(DataWriter& w, std::span<const CodeEntryDef> entries, ReferenceCollector& refs) {
  std::vector<DataWriter::Label> labels, blocks;
  for (const CodeEntryDef& e : entries) {
    CheckChild(entries, e);
    labels.push_back(w.NewLabel());
    blocks.push_back(e.parent < 0 ? w.NewLabel() : DataWriter::kNoLabel);
  }
  w.OffsetList(labels);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].parent >= 0) continue;
    w.Align(4);  // the interpreter reads the words in place
    w.Bind(blocks[i]);
    WriteBlock(w, entries[i].code, true, refs);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const CodeEntryDef& e = entries[i];
    const size_t owner = e.parent < 0 ? i : static_cast<size_t>(e.parent);
    w.Bind(labels[i]);
    w.String(e.name);
    w.U32(static_cast<uint32_t>(entries[owner].code.bytes.size()));
    w.U16(e.locals);
    w.U16(e.argument_word);
    w.RelativeOffsetOf(blocks[owner]);
    w.U32(e.start_offset);
  }
}

void WriteOlderCODE(DataWriter& w, std::span<const CodeEntryDef> entries, ReferenceCollector& refs) {
  std::vector<DataWriter::Label> labels;
  for (const CodeEntryDef& e : entries) {
    if (e.parent >= 0 || e.start_offset != 0 || e.locals != 0 || e.argument_word != 0)
      throw WriterError("code entry '" + e.name + "' needs the newer code layout");
    labels.push_back(w.NewLabel());
  }
  w.OffsetList(labels);
  for (size_t i = 0; i < entries.size(); ++i) {
    w.Align(4);  // the byte code at +8 is read in place
    w.Bind(labels[i]);
    w.String(entries[i].name);
    w.U32(static_cast<uint32_t>(entries[i].code.bytes.size()));
    WriteBlock(w, entries[i].code, false, refs);
  }
}

}  // namespace

CodeReferences WriteCODE(DataWriter& w, std::span<const CodeEntryDef> entries, uint8_t format_version) {
  ReferenceCollector refs;
  w.BeginChunk("CODE");
  if (format_version >= kFormatCodeEntries)
    WriteNewerCODE(w, entries, refs);
  else
    WriteOlderCODE(w, entries, refs);
  w.EndChunk();
  return refs.Take();
}

}  // namespace datafile
