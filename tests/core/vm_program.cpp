#include "vm_program.h"

#include <cstring>
#include <stdexcept>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "shell/data/code_references.h"
#include "shell/writer/data_writer.h"

namespace {

uint32_t Get(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

int64_t SignExtend(uint32_t v, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int64_t>(static_cast<int32_t>((v ^ sign) - sign));
}

int32_t FindScript(const char* name) {
  VMProgram* program = VMProgram_Current();
  if (!program) return -1;
  for (int32_t i = 0;; ++i) {
    VMCode* code = program->CodeAt(i);
    if (!code) return -1;
    if (std::strcmp(code->name, name) == 0) return i;
  }
}

VMCode* ScriptCode(int32_t index) {
  VMProgram* program = VMProgram_Current();
  return program ? program->CodeAt(index) : nullptr;
}

}  // namespace

VMProgram*& VMProgram_Current() {
  static VMProgram* current = nullptr;
  return current;
}

VMProgram::VMProgram(std::vector<Entry> entries, uint8_t formatVersion) : entries_(std::move(entries)) {
  std::vector<datafile::CodeEntryDef> defs;
  for (const Entry& e : entries_)
    defs.push_back({e.name, e.code, e.locals, e.argumentWord, e.parent, e.startOffset});
  datafile::DataWriter w;
  auto refs = datafile::WriteCODE(w, defs, formatVersion);
  datafile::WriteVARI(w, {1, 1, 0}, refs.variables, formatVersion);
  datafile::WriteFUNC(w, refs.functions, {}, formatVersion);
  w.StringTable();
  image_ = w.Finish();
  VMProgram_Current() = this;
  Code_Function_SetScriptLookup(FindScript);
  VM_Hooks().scriptCode = ScriptCode;
  VM_CodeLookupChanged();
  try {
    Load(formatVersion);
  } catch (...) {
    // No destructor runs for a constructor that throws: without this the
    // lookups would keep a pointer to this (often stack) object.
    Uninstall();
    throw;
  }
}

VMProgram::~VMProgram() {
  Uninstall();
}

void VMProgram::Uninstall() {
  for (auto& code : codes_) VMCode_Free(code.get());
  codes_.clear();
  if (VMProgram_Current() == this) VMProgram_Current() = nullptr;
  Code_Function_SetScriptLookup(nullptr);
  VM_Hooks().scriptCode = nullptr;
  VM_CodeLookupChanged();
  VM_Hooks().gameString = nullptr;
  VM_Hooks().variableName = nullptr;
}

VMCode* VMProgram::CodeAt(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < codes_.size() ? codes_[index].get() : nullptr;
}

VMCode* VMProgram::Code(const std::string& name) {
  for (auto& code : codes_)
    if (name == code->name) return code.get();
  return nullptr;
}

int32_t VMProgram::LocalSlot(const std::string& name) const {
  auto it = locals_.find(name);
  return it == locals_.end() ? -1 : it->second;
}

void VMProgram::Load(uint8_t formatVersion) {
  const bool newer = formatVersion >= 15;
  std::map<std::string, std::pair<size_t, size_t>> chunks;
  for (size_t at = 8; at + 8 <= image_.size();) {
    std::string tag(reinterpret_cast<const char*>(image_.data() + at), 4);
    size_t size = Get(image_, at + 4);
    chunks[tag] = {at + 8, size};
    at += 8 + size;
  }
  strings_ = chunks.count("STRG") ? chunks["STRG"].first : 0;
  ResolveVariables(chunks["VARI"].first, chunks["VARI"].second, newer);
  codeChunk_ = chunks["CODE"].first;
  codeChunkSize_ = chunks["CODE"].second;
  LoadCode(codeChunk_, newer);
  ResolveFunctions(chunks["FUNC"].first, chunks["FUNC"].second, newer);
  VM_Hooks().gameString = [](int32_t index) -> const char* {
    VMProgram* program = VMProgram_Current();
    if (!program || !program->strings_) return nullptr;
    auto& image = program->image_;
    if (index < 0 || static_cast<uint32_t>(index) >= Get(image, program->strings_)) return nullptr;
    size_t entry = Get(image, program->strings_ + 4 + 4 * static_cast<size_t>(index));
    return reinterpret_cast<const char*>(image.data() + entry + 4);
  };
  VM_GetState().maxLocals = static_cast<int32_t>(locals_.size()) + 4;
  VM_Hooks().variableName = [](int32_t scope, int32_t id) -> const char* {
    VMProgram* program = VMProgram_Current();
    if (scope == -7 && program) {
      for (const auto& [name, slot] : program->locals_)
        if (slot == id) return name.c_str();
    }
    const char* name = Code_Variable_GetName(id);
    return name ? name : "<unknown variable>";
  };
}

// The chains are walked by the runner's own loader code; only the ids are
// the program's: locals get slots in order of first use, other variables
// user ids, functions their table index.
void VMProgram::ResolveVariables(size_t chunk, size_t size, bool newer) {
  VariableResolvers resolve;
  resolve.size = [](int32_t, int32_t, int32_t, int32_t) {};
  resolve.byKind = [this](const char* name, int32_t kind) {
    if (kind != -7) return Code_Variable_FindAllocSlot(name);
    return locals_.try_emplace(name, static_cast<int32_t>(locals_.size())).first->second;
  };
  resolve.byName = [](const char* name) { return Code_Variable_FindAllocSlot(name); };
  std::string error;
  if (!VARI_ResolveChains(image_, {chunk, size}, newer, resolve, &error)) throw std::runtime_error(error);
}

void VMProgram::ResolveFunctions(size_t chunk, size_t size, bool newer) {
  std::string error;
  if (!FUNC_ResolveChains(image_, {chunk, size}, newer, Code_Function_Find, &error))
    throw std::runtime_error(error);
}

void VMProgram::LoadCode(size_t chunk, bool newer) {
  const uint32_t count = Get(image_, chunk);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = Get(image_, chunk + 4 + 4 * i);
    const char* name = reinterpret_cast<const char*>(image_.data() + Get(image_, entry));
    const int32_t length = static_cast<int32_t>(Get(image_, entry + 4));
    auto code = std::make_unique<VMCode>();
    if (newer) {
      uint16_t locals, argumentWord;
      std::memcpy(&locals, image_.data() + entry + 8, 2);
      std::memcpy(&argumentWord, image_.data() + entry + 10, 2);
      const size_t block = entry + 12 + SignExtend(Get(image_, entry + 12), 32);
      VMCode_Init(code.get(), name, image_.data() + block, length,
                  static_cast<int32_t>(Get(image_, entry + 16)), locals, argumentWord);
    } else {
      VM_RewriteOlderOpcodes(image_.data() + entry + 8, length);
      VMCode_Init(code.get(), name, image_.data() + entry + 8, length, 0, 0, 0);
    }
    codes_.push_back(std::move(code));
  }
}

RValue VMProgram::Run(const std::string& name, KKObjectBase* self, std::vector<RValue> args,
                      KKObjectBase* other) {
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  // Arguments are moved in and out bit for bit: the vector keeps ownership.
  VM_Execute(Code(name), self, other ? other : self, &result, nullptr, static_cast<int32_t>(args.size()),
             args.data());
  return result;
}
