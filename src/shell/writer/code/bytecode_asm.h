#pragma once
// A small assembler for the byte code of CODE entries, in the current
// opcode numbering. Instruction word: opcode byte in bits 24-31 (bit 5 of it
// marks the branch form, bit 6 extra data after the word, bit 7 the
// single-type form), second type code in bits 20-23, first type code in bits
// 16-19, a 16-bit operand in bits 0-15. A branch holds a signed count of
// words, relative to its own offset, in bits 0-22.
//
// Names are not resolved here: function and variable references and string
// constants are recorded with the offsets they occupy, and the CODE writer
// turns them into string-table indexes and into the occurrence chains that
// the FUNC and VARI chunks start.
//
//   Asm a;
//   a.PushI(5).Call("show_debug_message", 1).Popz(VmType::V).Exit();
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

enum class VmType : uint8_t {
  D = 0,   // 64-bit float
  F = 1,   // 32-bit float
  I = 2,   // 32-bit integer
  L = 3,   // 64-bit integer
  B = 4,   // boolean
  V = 5,   // whole value
  S = 6,   // string
  DS = 7,  // debugger string
  Delete = 8,
  Unset = 9,
  E = 15,
};

// Bytes of extra data after a word with bit 6 set, by its first type code.
uint32_t VmExtraDataSize(uint8_t type_code);

// Scopes of variable references.
namespace vmscope {
inline constexpr int16_t kSelf = -1, kOther = -2, kAll = -3, kNoone = -4, kGlobal = -5, kBuiltin = -6,
                         kLocal = -7, kStackTarget = -9, kContainer = -10, kArgument = -13, kStatic = -16;
}

// Bits 28-31 of a variable reference.
inline constexpr uint32_t kRefWrite = 1u << 28;
inline constexpr uint32_t kRefScopeIsOperand = 1u << 29;
inline constexpr uint32_t kRefScopePlus100000 = 1u << 30;
inline constexpr uint32_t kRefNoIndex = 1u << 31;

enum class CmpKind : uint8_t { Less = 1, LessEqual, Equal, NotEqual, GreaterEqual, Greater };

// `at` is the offset of the instruction word within the code.
struct FunctionUse {
  std::string name;
  uint32_t at;
};
struct VariableUse {
  std::string name;
  int32_t kind;  // VARI instance kind
  int32_t id;    // VARI variable id: -6 for builtin variables
  uint32_t at;
};
// `at` is the offset of the extra word that receives the string index.
struct StringUse {
  std::string text;
  uint32_t at;
};

struct CodeBlob {
  std::vector<uint8_t> bytes;
  std::vector<FunctionUse> functions;
  std::vector<VariableUse> variables;
  std::vector<StringUse> strings;
};

class Asm {
 public:
  using Label = uint32_t;

  Label NewLabel();
  void Bind(Label label);
  uint32_t Offset() const { return static_cast<uint32_t>(code_.bytes.size()); }

  // Constants.
  Asm& PushI(int16_t v);  // push.i: the operand as a 32-bit integer
  Asm& PushInt(int32_t v);
  Asm& PushL(int64_t v);
  Asm& PushD(double v);
  Asm& PushF(float v);
  Asm& PushB(bool v);
  Asm& PushS(std::string_view text);  // string-table index

  // Variables. The plain forms take the scope from the operand and no array
  // index; the Ref forms give every bit of the reference.
  Asm& PushVar(int16_t scope, std::string_view name);
  Asm& PopVar(int16_t scope, std::string_view name, VmType value = VmType::V);
  Asm& PushVarRef(int16_t operand, uint32_t flags, std::string_view name, int32_t kind);
  Asm& PopVarRef(int16_t operand, uint32_t flags, std::string_view name, int32_t kind, VmType first,
                 VmType value);
  Asm& PushLocal(std::string_view name);
  Asm& PushGlobal(std::string_view name);
  Asm& PushBuiltin(int32_t index);
  Asm& PushV(int16_t scope);  // pushv: a value-on-stack form, no extra data

  // Calls and references to functions and assets.
  Asm& Call(std::string_view function, uint16_t argc);
  Asm& CallMethod(uint16_t argc);
  Asm& PushFunction(std::string_view function);
  Asm& PushAssetRef(uint8_t type, uint32_t index);

  // Arithmetic: `right` is the operand on top of the stack.
  Asm& Binary(uint8_t opcode, VmType right, VmType left, uint8_t mode = 0);
  Asm& Add(VmType right, VmType left) { return Binary(0x0C, right, left); }
  Asm& Sub(VmType right, VmType left) { return Binary(0x0D, right, left); }
  Asm& Mul(VmType right, VmType left) { return Binary(0x08, right, left); }
  Asm& Div(VmType right, VmType left) { return Binary(0x09, right, left); }
  Asm& Cmp(CmpKind kind, VmType right, VmType left);
  Asm& Conv(VmType from, VmType to);
  Asm& Neg(VmType t);
  Asm& Not(VmType t);

  // Stack.
  Asm& Dup(VmType t, uint16_t extra = 0);
  Asm& Popz(VmType t);

  // Control flow.
  Asm& B(Label target);
  Asm& Bt(Label target);
  Asm& Bf(Label target);
  Asm& PushEnv(Label after_loop);
  Asm& PopEnv(Label body);
  Asm& PopEnvBreak();
  Asm& Ret(VmType t = VmType::V);
  Asm& Exit();
  Asm& Break(int16_t kind);  // the break family without extra data
  Asm& ChkIndex() { return Break(-1); }
  Asm& PushAF() { return Break(-2); }
  Asm& PopAF() { return Break(-3); }
  Asm& PushAC() { return Break(-4); }
  Asm& IsNullish() { return Break(-10); }

  Asm& Word(uint32_t word);  // raw

  // Resolves branches; throws WriterError for an unbound label or a branch
  // out of reach.
  CodeBlob Finish();

 private:
  struct Branch {
    uint32_t at;
    Label target;
  };
  Asm& Emit(uint8_t opcode, VmType t1, VmType t2, uint16_t operand);
  Asm& Extra32(uint32_t v);
  Asm& BranchTo(uint8_t opcode, Label target, uint32_t bits = 0);
  void Variable(std::string_view name, int32_t kind, uint32_t at);

  CodeBlob code_;
  std::vector<int64_t> labels_;
  std::vector<Branch> branches_;
};

}  // namespace datafile
