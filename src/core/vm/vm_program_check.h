#pragma once
// Checks a byte-code program that came from outside the game data (the
// debugger's watch expressions and breakpoint conditions) before it runs:
// every instruction and its extra data lie inside the program, branches
// land on instruction starts, every string, variable and function index
// names something that exists, and on every path each instruction finds on
// the stack entries of the kinds its type codes name (never below the
// program's frame) and the program ends with at most its one result value.
// What cannot be proven before it runs (stores, with loops, method-value
// calls, scopes taken from the stack) is refused.
#include <cstdint>

// True when the program may run; otherwise why (when given) receives the
// first fault found.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why = nullptr, int32_t whySize = 0);
