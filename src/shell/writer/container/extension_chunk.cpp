#include "shell/writer/container/extension_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

namespace {

void WriteFunction(DataWriter& w, const ExtensionFunctionDef& f) {
  w.String(f.name);
  w.I32(f.id);
  w.I32(f.kind);
  w.I32(f.returnType);
  w.String(f.externalName);
  w.I32(static_cast<int32_t>(f.argumentTypes.size()));
  for (int32_t type : f.argumentTypes) w.I32(type);
}

void WriteFile(DataWriter& w, const ExtensionFileDef& f) {
  w.String(f.fileName);
  w.String(f.finalName);
  w.String(f.initName);
  w.I32(f.kind);
  RecordList(w, w.NewLabel(), f.functions, WriteFunction);
}

void WriteOption(DataWriter& w, const ExtensionOptionDef& o) {
  w.String(o.name);
  w.String(o.value);
  w.I32(o.kind);
}

}  // namespace

void WriteEXTN(DataWriter& w, Slots<ExtensionPackageDef> packages) {
  WriteSlotChunk(w, "EXTN", packages, [](DataWriter& w, const ExtensionPackageDef& p) {
    w.String(p.folderName);
    w.String(p.name);
    w.String(p.version);
    w.String(p.fourth);
    DataWriter::Label files = w.NewLabel(), options = w.NewLabel();
    w.OffsetOf(files);
    w.OffsetOf(options);
    RecordList(w, files, p.files, WriteFile);
    RecordList(w, options, p.options, WriteOption);
  });
}

}  // namespace datafile
