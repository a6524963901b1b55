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

// The kinds of a proof's nodes: a 4-byte number, an 8-byte number, a counted
// string, a whole value; the walk of a frame's code also has a with loop's
// frame (of a size only the run knows) and a 4-byte number naming the stack
// target.
constexpr uint8_t kVMStackKindNumber4 = 0, kVMStackKindNumber8 = 1, kVMStackKindString = 2,
                  kVMStackKindValue = 3, kVMStackKindWith = 5, kVMStackKindTargetId = 6;
// The bytes an entry of each kind takes (a with loop's frame: 0, its size known
// only to the run).
constexpr int32_t kVMStackKindBytes[7] = {4, 8, 8, 16, 0, 0, 4};
// The stacks of a frame's code, walked on every path from its start as the
// check walks a program's but over all the instructions of game code
// (stores, with loops, method-value calls, the break family); an unwinding
// error reads from it what a frame left on its stack. False when paths meet
// with different stacks or an instruction's effect is known only when it
// runs (a scope taken from the stack, a delete, a swap that moves the stack
// pointer). code: the real words (no break words).
bool VM_WalkFrameStacks(const uint8_t* code, int32_t size, int32_t start, VMProgramProof* proof);
