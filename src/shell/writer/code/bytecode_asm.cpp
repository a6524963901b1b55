#include "shell/writer/code/bytecode_asm.h"

#include <bit>

#include "shell/writer/container/data_writer.h"

namespace datafile {

namespace {

constexpr uint8_t kPush = 0xC0, kPushV = 0x80, kPushLocal = 0xC1, kPushGlobal = 0xC2, kPushBuiltin = 0xC3,
                  kPushI = 0x84, kPop = 0x45, kDup = 0x86, kConv = 0x07, kNeg = 0x11, kNot = 0x12,
                  kSet = 0x15, kB = 0xB6, kBt = 0xB7, kBf = 0xB8, kCall = 0x99, kCallExtra = 0xD9,
                  kPushEnv = 0xBA, kPopEnv = 0xBB, kRet = 0x9C, kExit = 0x9D, kPopz = 0x9E, kBreak = 0xFF;
constexpr uint16_t kPushRef = 0xFFF5;  // break kind -11
constexpr int32_t kBranchMin = -(1 << 22), kBranchMax = (1 << 22) - 1;

}  // namespace

uint32_t VmExtraDataSize(uint8_t type_code) {
  switch (type_code & 0xF) {
    case 0:
    case 3:
      return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
      return 4;
    default:
      return 0;
  }
}

Asm::Label Asm::NewLabel() {
  labels_.push_back(-1);
  return static_cast<Label>(labels_.size() - 1);
}

void Asm::Bind(Label label) {
  if (label >= labels_.size()) throw WriterError("unknown code label");
  if (labels_[label] >= 0) throw WriterError("code label bound twice");
  labels_[label] = Offset();
}

Asm& Asm::Emit(uint8_t opcode, VmType t1, VmType t2, uint16_t operand) {
  return Word(uint32_t{opcode} << 24 | uint32_t(t2) << 20 | uint32_t(t1) << 16 | operand);
}

Asm& Asm::Word(uint32_t word) {
  for (int i = 0; i < 4; ++i) code_.bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  return *this;
}

Asm& Asm::Extra32(uint32_t v) {
  return Word(v);
}

// push.i reads only its operand; the first type code .e is what the
// disassembler shows for it.
Asm& Asm::PushI(int16_t v) {
  return Emit(kPushI, VmType::E, VmType::D, static_cast<uint16_t>(v));
}

Asm& Asm::PushInt(int32_t v) {
  return Emit(kPush, VmType::I, VmType::D, 0).Extra32(static_cast<uint32_t>(v));
}

Asm& Asm::PushL(int64_t v) {
  uint64_t bits = static_cast<uint64_t>(v);
  return Emit(kPush, VmType::L, VmType::D, 0)
      .Word(static_cast<uint32_t>(bits))
      .Word(static_cast<uint32_t>(bits >> 32));
}

Asm& Asm::PushD(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  return Emit(kPush, VmType::D, VmType::D, 0)
      .Word(static_cast<uint32_t>(bits))
      .Word(static_cast<uint32_t>(bits >> 32));
}

Asm& Asm::PushF(float v) {
  return Emit(kPush, VmType::F, VmType::D, 0).Extra32(std::bit_cast<uint32_t>(v));
}

Asm& Asm::PushB(bool v) {
  return Emit(kPush, VmType::B, VmType::D, 0).Extra32(v ? 1 : 0);
}

Asm& Asm::PushS(std::string_view text) {
  Emit(kPush, VmType::S, VmType::D, 0);
  code_.strings.push_back({std::string(text), Offset()});
  return Extra32(0);
}

// VARI records tell builtin variables by the id -6; other ids are written as
// 0, since the runner reads only the name for them.
void Asm::Variable(std::string_view name, int32_t kind, uint32_t at) {
  code_.variables.push_back({std::string(name), kind, kind == vmscope::kBuiltin ? vmscope::kBuiltin : 0, at});
}

Asm& Asm::PushVar(int16_t scope, std::string_view name) {
  return PushVarRef(scope, kRefScopeIsOperand | kRefNoIndex, name, scope);
}

Asm& Asm::PopVar(int16_t scope, std::string_view name, VmType value) {
  return PopVarRef(scope, kRefScopeIsOperand | kRefNoIndex, name, scope, VmType::V, value);
}

Asm& Asm::PushVarRef(int16_t operand, uint32_t flags, std::string_view name, int32_t kind) {
  Variable(name, kind, Offset());
  return Emit(kPush, VmType::V, VmType::D, static_cast<uint16_t>(operand)).Extra32(flags & 0xF0000000u);
}

Asm& Asm::PopVarRef(int16_t operand, uint32_t flags, std::string_view name, int32_t kind, VmType first,
                    VmType value) {
  Variable(name, kind, Offset());
  return Emit(kPop, first, value, static_cast<uint16_t>(operand)).Extra32(flags & 0xF0000000u);
}

Asm& Asm::PushLocal(std::string_view name) {
  Variable(name, vmscope::kLocal, Offset());
  return Emit(kPushLocal, VmType::V, VmType::D, static_cast<uint16_t>(vmscope::kLocal))
      .Extra32(kRefScopeIsOperand | kRefNoIndex);
}

Asm& Asm::PushGlobal(std::string_view name) {
  Variable(name, vmscope::kGlobal, Offset());
  return Emit(kPushGlobal, VmType::V, VmType::D, static_cast<uint16_t>(vmscope::kGlobal))
      .Extra32(kRefScopeIsOperand | kRefNoIndex);
}

Asm& Asm::PushBuiltin(int32_t index) {
  return Emit(kPushBuiltin, VmType::I, VmType::D, 0).Extra32(static_cast<uint32_t>(index));
}

Asm& Asm::PushV(int16_t scope) {
  return Emit(kPushV, VmType::V, VmType::D, static_cast<uint16_t>(scope));
}

Asm& Asm::Call(std::string_view function, uint16_t argc) {
  code_.functions.push_back({std::string(function), Offset()});
  return Emit(kCallExtra, VmType::I, VmType::D, argc).Extra32(0);
}

Asm& Asm::CallMethod(uint16_t argc) {
  return Emit(kCall, VmType::V, VmType::D, argc);
}

Asm& Asm::PushFunction(std::string_view function) {
  code_.functions.push_back({std::string(function), Offset()});
  return Emit(kBreak, VmType::I, VmType::D, kPushRef).Extra32(0);
}

Asm& Asm::PushAssetRef(uint8_t type, uint32_t index) {
  if (index > 0xFFFFFF) throw WriterError("asset index does not fit a reference");
  return Emit(kBreak, VmType::I, VmType::D, kPushRef).Extra32(uint32_t{type} << 24 | index);
}

Asm& Asm::Binary(uint8_t opcode, VmType right, VmType left, uint8_t mode) {
  return Emit(opcode, right, left, static_cast<uint16_t>((mode & 0xF) << 8));
}

Asm& Asm::Cmp(CmpKind kind, VmType right, VmType left) {
  return Binary(kSet, right, left, static_cast<uint8_t>(kind));
}

Asm& Asm::Conv(VmType from, VmType to) {
  return Emit(kConv, from, to, 0);
}

Asm& Asm::Neg(VmType t) {
  return Emit(kNeg, t, VmType::D, 0);
}

Asm& Asm::Not(VmType t) {
  return Emit(kNot, t, VmType::D, 0);
}

Asm& Asm::Dup(VmType t, uint16_t extra) {
  return Emit(kDup, t, VmType::D, extra);
}

Asm& Asm::Popz(VmType t) {
  return Emit(kPopz, t, VmType::D, 0);
}

Asm& Asm::BranchTo(uint8_t opcode, Label target, uint32_t bits) {
  if (target >= labels_.size()) throw WriterError("unknown code label");
  branches_.push_back({Offset(), target});
  return Word(uint32_t{opcode} << 24 | bits);
}

Asm& Asm::B(Label target) {
  return BranchTo(kB, target);
}

Asm& Asm::Bt(Label target) {
  return BranchTo(kBt, target);
}

Asm& Asm::Bf(Label target) {
  return BranchTo(kBf, target);
}

Asm& Asm::PushEnv(Label after_loop) {
  return BranchTo(kPushEnv, after_loop);
}

Asm& Asm::PopEnv(Label body) {
  return BranchTo(kPopEnv, body);
}

Asm& Asm::PopEnvBreak() {
  return Word(uint32_t{kPopEnv} << 24 | 0xF0u << 16);
}

Asm& Asm::Ret(VmType t) {
  return Emit(kRet, t, VmType::D, 0);
}

// exit takes no operand; its type code is written as .i.
Asm& Asm::Exit() {
  return Emit(kExit, VmType::I, VmType::D, 0);
}

// The first type code .e carries no extra data, which the break family's
// opcode byte (bit 6 set) would otherwise announce.
Asm& Asm::Break(int16_t kind) {
  return Emit(kBreak, VmType::E, VmType::D, static_cast<uint16_t>(kind));
}

CodeBlob Asm::Finish() {
  for (const Branch& b : branches_) {
    if (labels_[b.target] < 0) throw WriterError("code label never bound");
    int64_t words = (labels_[b.target] - static_cast<int64_t>(b.at)) / 4;
    if (words < kBranchMin || words > kBranchMax) throw WriterError("branch out of reach");
    uint32_t word = uint32_t{code_.bytes[b.at]} | uint32_t{code_.bytes[b.at + 1]} << 8 |
                    uint32_t{code_.bytes[b.at + 2]} << 16 | uint32_t{code_.bytes[b.at + 3]} << 24;
    word |= static_cast<uint32_t>(words) & 0x7FFFFF;
    for (int i = 0; i < 4; ++i) code_.bytes[b.at + i] = static_cast<uint8_t>(word >> (8 * i));
  }
  branches_.clear();
  return std::move(code_);
}

}  // namespace datafile
