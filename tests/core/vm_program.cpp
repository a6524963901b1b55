#include "vm_program.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/code/builtin_table.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "shell/data/code_references.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"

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

// A debug record as the loader hands it to code objects: the word count,
// the position table's words, then the source text with its zero byte.
std::vector<uint32_t> DebugRecord(const VMProgram::Entry& e) {
  std::vector<uint32_t> words = {static_cast<uint32_t>(e.positions.size() * 2)};
  for (const auto& [offset, position] : e.positions) {
    words.push_back(static_cast<uint32_t>(offset));
    words.push_back(static_cast<uint32_t>(position));
  }
  const size_t textAt = words.size();
  words.resize(textAt + e.source.size() / 4 + 1, 0);
  std::memcpy(words.data() + textAt, e.source.data(), e.source.size());
  return words;
}

}  // namespace

VMProgram::VMProgram(std::vector<Entry> entries, uint8_t formatVersion) : entries_(std::move(entries)) {
  std::vector<datafile::CodeEntryDef> defs;
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  for (const Entry& e : entries_) {
    defs.push_back({e.name, e.code, e.locals, e.argumentWord, e.parent, e.startOffset});
    scripts.push_back(datafile::ScriptDef{e.name, static_cast<int32_t>(scripts.size())});
  }
  datafile::DataWriter w;
  auto refs = datafile::WriteCODE(w, defs, formatVersion);
  datafile::WriteVARI(w, {1, 1, 0}, refs.variables, formatVersion);
  datafile::WriteFUNC(w, refs.functions, {}, formatVersion);
  datafile::WriteSCPT(w, scripts);
  w.StringTable();
  image_ = w.Finish();
  try {
    Load(formatVersion);
  } catch (...) {
    // No destructor runs for a constructor that throws: the tables would
    // keep pointers into this (often stack) object.
    Uninstall();
    throw;
  }
}

VMProgram::~VMProgram() {
  Uninstall();
}

void VMProgram::Uninstall() {
  Script_FreeTable();
  Code_SetCodeEntries({});
  Code_SetCompiledMode(true);
  VM_SetGameStrings(nullptr, 0);
}

VMCode* VMProgram::CodeAt(int32_t index) {
  CScript* script = Script_Get(index);
  return script && script->GetCode() ? &script->GetCode()->vm : nullptr;
}

VMCode* VMProgram::Code(const std::string& name) {
  return CodeAt(Script_FindIndex(name.c_str()));
}

void VMProgram::FreeCode(const std::string& name) {
  CScript* script = Script_Get(Script_FindIndex(name.c_str()));
  CCode* code = script ? script->GetCode() : nullptr;
  if (!code) return;
  VMCode_Free(&code->vm);
  code->byteCode = nullptr;  // the buffer VMCode_Free deleted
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
  if (chunks.count("STRG")) ReadStrings(chunks["STRG"].first);
  ResolveVariables(chunks["VARI"].first, chunks["VARI"].second, newer);
  codeChunk_ = chunks["CODE"].first;
  codeChunkSize_ = chunks["CODE"].second;
  ReadCodeEntries(codeChunk_, newer);
  LoadScripts(chunks["SCPT"].first, chunks["SCPT"].second);
  FUNC_Load(chunks["FUNC"].first, chunks["FUNC"].second, newer);
  VM_GetState().maxLocals = static_cast<int32_t>(locals_.size()) + 4;
}

void VMProgram::ReadStrings(size_t chunk) {
  const uint32_t count = Get(image_, chunk);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = Get(image_, chunk + 4 + 4 * size_t{i});
    strings_.push_back(reinterpret_cast<const char*>(image_.data() + entry + 4));
  }
  VM_SetGameStrings(strings_.data(), static_cast<int32_t>(strings_.size()));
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

void VMProgram::FUNC_Load(size_t chunk, size_t size, bool newer) {
  std::string error;
  if (!FUNC_ResolveChains(image_, {chunk, size}, newer, Code_Function_Find, &error))
    throw std::runtime_error(error);
}

void VMProgram::ReadCodeEntries(size_t chunk, bool newer) {
  const uint32_t count = Get(image_, chunk);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = Get(image_, chunk + 4 + 4 * i);
    CodeEntryInfo info;
    info.name = reinterpret_cast<const char*>(image_.data() + Get(image_, entry));
    info.length = static_cast<int32_t>(Get(image_, entry + 4));
    if (newer) {
      std::memcpy(&info.localsCount, image_.data() + entry + 8, 2);
      std::memcpy(&info.argumentWord, image_.data() + entry + 10, 2);
      info.byteCode = image_.data() + entry + 12 + SignExtend(Get(image_, entry + 12), 32);
    } else {
      VM_RewriteOlderOpcodes(image_.data() + entry + 8, info.length);
      info.byteCode = image_.data() + entry + 8;
    }
    const Entry& e = entries_[i];
    if (!e.source.empty() || !e.positions.empty()) {
      debug_.push_back(DebugRecord(e));
      info.debugInfo = reinterpret_cast<const uint8_t*>(debug_.back().data());
    }
    infos_.push_back(info);
  }
  Code_SetCompiledMode(false);
  Code_SetCodeEntries(infos_);
}

// Every script's code object made from its entry, as the game's scripts are
// prepared; a child starts at its offset in the block it shares.
void VMProgram::LoadScripts(size_t chunk, size_t size) {
  if (!Script_Load(image_.data() + chunk, size, image_.data(), image_.size()))
    throw std::runtime_error("the script chunk does not load");
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* script = Script_Get(i);
    if (!script || !script->CreateCode()) throw std::runtime_error("a script has no code object");
    script->GetCode()->vm.startOffset = static_cast<int32_t>(entries_[static_cast<size_t>(i)].startOffset);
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
