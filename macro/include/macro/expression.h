#pragma once
// The native evaluator of the transition macros' expressions: a macro input
// is compiled once into a small node list and evaluated per frame against
// the frame facts and the effect's control values. Lua's operators and
// precedence, twelve functions, the render range, the frame size, time and
// the seventeen published controls; nothing else.
#include <cstdint>
#include <string>
#include <vector>

#include "macro/fusion_macro.h"

namespace deduv {

struct ExprValue {
  double x = 0;
  double y = 0;
  bool point = false;  // made by Point or read from a point literal
};

constexpr int kControlCount = 17;
// Index of a control name after "Controls.", or -1.
int controlIndex(const std::string& name);
const char* controlName(int index);

struct ExprEnv {
  double time = 0;
  double renderStart = 0;
  double renderEnd = 0;
  double width = 0;
  double height = 0;
  double controls[kControlCount] = {};
};

enum ExprOp : int32_t {
  kOpConst = 0, kOpEnv = 1, kOpControl = 2, kOpNeg = 3, kOpNot = 4, kOpAdd = 5, kOpSub = 6, kOpMul = 7,
  kOpDiv = 8, kOpPow = 9, kOpMod = 10, kOpEq = 11, kOpNe = 12, kOpLt = 13, kOpGt = 14, kOpLe = 15, kOpGe = 16,
  kOpAnd = 17, kOpOr = 18, kOpIif = 19, kOpFloor = 20, kOpMin = 21, kOpMax = 22, kOpFmod = 23, kOpSin = 24,
  kOpCos = 25, kOpExp = 26, kOpAbs = 27, kOpSqrt = 28, kOpPoint = 29, kOpCeil = 30,
};

struct ExprNode {
  int32_t op = kOpConst;
  double constant = 0;
  int32_t slot = 0;  // environment slot (kOpEnv) or control index (kOpControl)
  int32_t a = -1, b = -1, c = -1;
};

struct CompiledInput {
  std::vector<ExprNode> nodes;  // operands come before their users
  int32_t root = -1;            // -1: the value is the constant
  ExprValue constant;
};

// Evaluation recurses once per level of the tree and parsing once per level
// of nesting: both are capped, and so is the text, so a hostile macro gets an
// error with a position instead of a stack overflow.
constexpr int kMaxExprDepth = 200;
constexpr size_t kMaxExprLength = 16384;

// False with the nodes emptied, root -1 and "<message> at <position>".
bool compileExpression(const std::string& text, CompiledInput& out, std::string& error);
// The input tool.input of the macro: absent keeps the default, a literal
// value becomes the constant, an expression is compiled. False with
// "<tool>.<input>: <message>" when the expression does not compile.
bool compileInput(CompiledInput& out, const FusionMacro& macro, const std::string& tool, const std::string& input,
                  double defaultValue, std::string& error);
ExprValue evalNode(const CompiledInput& in, int32_t node, const ExprEnv& env);
ExprValue evalInput(const CompiledInput& in, const ExprEnv& env);

}  // namespace deduv
