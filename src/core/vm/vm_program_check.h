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
#include <vector>

// What the check proved: the stack each instruction starts with (a node
// number, negative for an empty stack or an instruction never reached) and
// the nodes, each a kind on top of the node below.
struct VMProgramProof {
  std::vector<int32_t> stackAt;  // by word
  std::vector<int32_t> below;
  std::vector<uint8_t> kinds;
};

// True when the program may run; otherwise why (when given) receives the
// first fault found. proof, when given, receives what was proven.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why = nullptr, int32_t whySize = 0,
                     VMProgramProof* proof = nullptr);
// A program stopped by a quiet error at the instruction at pc (or, with
// beforeIt, before that instruction ran) leaves entries between sp and its
// frame: releases the strings and values among them when the proof says
// which they are for that stop; false (nothing released) otherwise.
bool VM_ReleaseStoppedStack(const VMProgramProof& proof, const uint8_t* code, int32_t pc, bool beforeIt,
                            uint8_t* sp, const uint8_t* frame);
// A program ended by an exception thrown from the builtin called at pc: the
// call's arguments and what lay below them are still on the stack; releases
// the strings and values among them. False (nothing released) for any other
// instruction.
bool VM_ReleaseThrownStack(const VMProgramProof& proof, const uint8_t* code, int32_t pc, const uint8_t* frame);
