#pragma once
// The byte-code listing: one line per instruction with its address, offset,
// bytes, mnemonic with type suffixes, and operand.
#include <cstdint>

#include "core/vm/exec/vm_buffer.h"

class tagIConsole;

const char* VM_OpcodeName(uint32_t opcode, uint32_t word);
const char* VM_TypeSuffix(uint32_t typeCode);

// Writes every instruction of the buffer, from offset 0 to its size.
void Code_Disassemble(const char* name, const VMBuffer* buffer, tagIConsole* console);
// Writes the instruction at offset of code (size bytes); returns the offset
// of the next instruction.
int32_t Code_DisassembleInstruction(const char* name, const uint8_t* code, int32_t size, int32_t offset,
                                    tagIConsole* console);
