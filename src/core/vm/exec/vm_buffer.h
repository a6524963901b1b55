#pragma once
// Byte code as the interpreter sees it: the instruction word, the type codes
// of the typed value stack, and the byte-code buffer of a code object with
// its dispatch tables.
#include <cstdint>

struct VMExecContext;
struct VMFastOp;

// Instruction word (little-endian): opcode byte in bits 24-31, second type
// code in 20-23, first type code in 16-19, a 16-bit operand in 0-15. The
// opcode's low 5 bits select the handler; 0x20 marks the branch form (low 23
// bits: a signed count of words from the branch itself), 0x40 extra data
// after the word, 0x80 the single-type form.
constexpr uint32_t VM_OPCODE_BRANCH = 0x20;
constexpr uint32_t VM_OPCODE_EXTRA = 0x40;

inline uint32_t VM_Opcode(uint32_t word) {
  return word >> 24;
}
inline uint32_t VM_Type1(uint32_t word) {
  return (word >> 16) & 0xF;
}
inline uint32_t VM_Type2(uint32_t word) {
  return (word >> 20) & 0xF;
}
inline int32_t VM_Operand(uint32_t word) {
  return static_cast<int16_t>(word & 0xFFFF);
}
inline int32_t VM_BranchWords(uint32_t word) {
  return static_cast<int32_t>(word << 9) >> 9;
}

enum VMTypeCode : uint32_t {
  VM_TYPE_DOUBLE = 0,
  VM_TYPE_FLOAT = 1,
  VM_TYPE_INT = 2,
  VM_TYPE_LONG = 3,
  VM_TYPE_BOOL = 4,
  VM_TYPE_VAR = 5,
  VM_TYPE_STRING = 6,
  VM_TYPE_DEBUG_STRING = 7,
  VM_TYPE_DELETE = 8,
  VM_TYPE_UNSET = 9,
  VM_TYPE_ERROR = 15,
};

// Bytes of extra data that a word with bit 6 carries, by its first type code
// (one table for the interpreter, the disassembler and the loader), and the
// bytes a value of each type occupies on the value stack. Tables at
// namespace scope: a table local to the inline function was rebuilt on the
// native stack at every instruction.
inline constexpr uint8_t kVMExtraDataSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr uint8_t kVMStackSizes[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0};
inline uint32_t VM_ExtraDataSize(uint32_t typeCode) {
  return kVMExtraDataSizes[typeCode & 0xF];
}
inline uint32_t VM_StackSize(uint32_t typeCode) {
  return kVMStackSizes[typeCode & 0xF];
}
// Length of the instruction whose word is given.
inline uint32_t VM_InstructionSize(uint32_t word) {
  return 4 + ((VM_Opcode(word) & VM_OPCODE_EXTRA) ? VM_ExtraDataSize(VM_Type1(word)) : 0);
}

// The interpreter picks a handler by the opcode's number alone. A push of a
// constant and the local, global and builtin pushes read extra data, so such
// a word without the extra-data bit is malformed (its handler would read
// past the word), and so is a local, global or builtin push whose type has
// no extra data to hold its variable; the value-stack push and the pop and
// call forms without extra data are whole.
inline bool VM_LacksExtraData(uint32_t word) {
  const uint32_t opcode = VM_Opcode(word);
  const uint32_t number = opcode & 0x1F;
  if (opcode & VM_OPCODE_EXTRA) return number >= 1 && number <= 3 && VM_ExtraDataSize(VM_Type1(word)) < 4;
  if (number == 0) return VM_ExtraDataSize(VM_Type1(word)) != 0 && VM_Type1(word) != VM_TYPE_VAR;
  return number >= 1 && number <= 3;
}

// Every instruction handler: (word, stack pointer, extra data, context) ->
// the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx);

// A set of dispatch tables and the count of buffers holding it.
struct VMDispatchTables;

// The byte code of one code object. Several code objects of one family share
// one code block (a child starts at its own offset in its parent's code);
// their buffers share the one set of dispatch tables that the first of them
// to run built, found through a process-wide cache keyed by the code address
// (and shared only between buffers of the same size). Every buffer holding
// the set counts in it; the last one to go frees it, whichever built it.
class VMBuffer {
 public:
  VMBuffer(const uint8_t* code, int32_t size, int32_t localsCount, int32_t argumentWord);
  virtual ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  static void PrepareDispatch(VMBuffer* buffer);
  static void ReleaseDispatch(VMBuffer* buffer);

  int32_t size;
  int32_t localsCount;
  int32_t argumentWord;
  const uint8_t* code;
  VMHandler* handlers = nullptr;
  int32_t* instructionIndex = nullptr;
  VMFastOp* fast = nullptr;  // pre-decoded records, one per instruction (vm_fast.h)
  // The set the three tables above belong to (null while unprepared); the
  // loops read the tables through the fields above, never through it.
  VMDispatchTables* tables = nullptr;
};

// The handler numbered by an opcode's low 5 bits, and the specialised
// handler that dispatch preparation picks for a word (the numbered one when
// none applies).
VMHandler VM_NumberedHandler(uint32_t opcodeNumber);
// next is the following word, or null at the end of the code.
VMHandler VM_SelectHandler(uint32_t word, const uint8_t* extra, const uint8_t* next = nullptr);
// The fused handler for the run of instructions starting at pc, or null.
VMHandler VM_SelectFused(const uint8_t* code, int32_t pc, int32_t size);

// Rewrites byte code of the older CODE layout in place into the current
// opcode numbering: the opcode's low 5 bits go through the older table (the
// flag bits stay), and the six older comparisons become set with their kind
// in bits 8-15. Instructions are walked with the sizes of the older words.
void VM_RewriteOlderOpcodes(uint8_t* code, int32_t size);
