#pragma once
// Checks a byte-code program that came from outside the game data (the
// debugger's watch expressions and breakpoint conditions) before it runs:
// every instruction and its extra data lie inside the program, branches
// land on instruction starts, every string, variable and function index
// names something that exists, and no path reads below the program's frame
// (a copy or pop of more than the stack holds) or piles up an absurd stack.
#include <cstdint>

// True when the program may run; otherwise why (when given) receives the
// first fault found.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why = nullptr, int32_t whySize = 0);
