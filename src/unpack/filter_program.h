// Compiled filter programs and the records that hold them: a definition (one per filter
// number, owns the compiled code and the data kept between runs) and an invocation (one
// queued application of a definition to a window block).
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"

enum VmOpcode : u32 {
  VM_MOV, VM_CMP, VM_ADD, VM_SUB, VM_JZ, VM_JNZ, VM_INC, VM_DEC, VM_JMP, VM_XOR,
  VM_AND, VM_OR, VM_TEST, VM_JS, VM_JNS, VM_JB, VM_JBE, VM_JA, VM_JAE, VM_PUSH,
  VM_POP, VM_CALL, VM_RET, VM_NOT, VM_SHL, VM_SHR, VM_SAR, VM_NEG, VM_PUSHA, VM_POPA,
  VM_PUSHF, VM_POPF, VM_MOVZX, VM_MOVSX, VM_XCHG, VM_MUL, VM_DIV, VM_ADC, VM_SBB, VM_NOP,
  VM_STDFILTER,
};
constexpr u32 kVmOpcodesInByteCode = 40;  // STDFILTER is internal

enum class OperandKind : u32 { Register = 0, Immediate = 1, Memory = 2, None = 3 };

struct VmOperand {
  OperandKind kind = OperandKind::None;
  u32 data = 0;  // register number, immediate value or converted jump target
  u32 base = 0;  // displacement of a Memory operand
  // Register or immediate: the value itself; Memory: the register added to `base` (a zero
  // cell when there is none). Set once the command list is final, so it never moves.
  u32* cell = nullptr;
};

struct VmCommand {
  u32 opcode = VM_RET;
  bool byteMode = false;
  VmOperand op1, op2;
};

struct FilterProgram {
  DynArray<VmCommand> Commands;          // a definition's compiled code
  DynArray<VmCommand>* SharedCommands = nullptr;  // an invocation's view of it
  i32 CommandCount = 0;
  DynArray<u8> GlobalData;
  DynArray<u8> StaticData;
  u32 InitialRegisters[7] = {};
  const u8* FilteredData = nullptr;  // the result block, in filter memory, after a run
  u32 FilteredSize = 0;
};

// FilterDefinition and FilterInvocation share one layout; a definition uses only UseCount
// and its program.
struct FilterRecord {
  u32 FilterStart = 0;
  u32 FilterLength = 0;
  u32 UseCount = 0;
  bool DeferToNextWrap = false;
  u32 DefinitionIndex = 0;
  FilterProgram Program;
};
using FilterDefinition = FilterRecord;
using FilterInvocation = FilterRecord;

// The block that a run leaves in filter memory, written out as is.
struct FilterResult {
  const u8* Data;
  u32 Size;
};
