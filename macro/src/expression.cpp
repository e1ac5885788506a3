#include "macro/expression.h"
#include "word_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace deduv {

namespace {

const char* const kControls[kControlCount] = {
    "Style",        "Mirror",        "ShadowAmount", "ShadowBlur",  "TearTexture",  "BackgroundTexture",
    "TearTintRed",  "TearTintGreen", "TearTintBlue", "TintAmount",  "RippleNest",   "RippleAmount",
    "RippleShape",  "RippleMap",     "RippleDir",    "RippleSpeed", "RippleStepped"};

struct Function {
  const char* name;
  int32_t op;
  int args;
};
// Tried in this order.
const Function kFunctions[] = {{"iif", kOpIif, 3},  {"floor", kOpFloor, 1}, {"ceil", kOpCeil, 1},
                               {"min", kOpMin, 2},  {"max", kOpMax, 2},     {"fmod", kOpFmod, 2},
                               {"sin", kOpSin, 1},  {"cos", kOpCos, 1},     {"exp", kOpExp, 1},
                               {"abs", kOpAbs, 1},  {"sqrt", kOpSqrt, 1},   {"Point", kOpPoint, 2}};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

class ExprParser {
 public:
  ExprParser(const std::string& text, CompiledInput& out) : text_(text), out_(out) {}

  int32_t parseAll() { return parseOr(); }
  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  size_t pos() const { return pos_; }
  const std::string& error() const { return error_; }

 private:
  bool failed() const { return !error_.empty(); }
  int32_t fail(const std::string& message) { return failAt(message, pos_); }
  int32_t failAt(const std::string& message, size_t at) {
    if (error_.empty()) error_ = message + " at " + std::to_string(at);
    return -1;
  }

  // A symbol matches wherever its characters stand.
  bool symbol(const char* s) {
    skipBlanks();
    const size_t n = std::strlen(s);
    if (text_.compare(pos_, n, s) != 0) return false;
    pos_ += n;
    return true;
  }
  // A keyword ending in a word character must not run on into one.
  bool keyword(const char* s) {
    skipBlanks();
    const size_t n = std::strlen(s);
    if (text_.compare(pos_, n, s) != 0) return false;
    if (isWordChar(s[n - 1]) && pos_ + n < text_.size() && isWordChar(text_[pos_ + n])) return false;
    pos_ += n;
    return true;
  }

  int32_t depthOf(int32_t node) const { return node < 0 ? 0 : depth_[size_t(node)]; }
  int32_t add(ExprNode n) {
    const int32_t d = 1 + std::max(depthOf(n.a), std::max(depthOf(n.b), depthOf(n.c)));
    if (d > kMaxExprDepth) return fail("too deep");
    out_.nodes.push_back(n);
    depth_.push_back(d);
    return int32_t(out_.nodes.size() - 1);
  }
  int32_t binary(int32_t op, int32_t a, int32_t b) {
    ExprNode n;
    n.op = op;
    n.a = a;
    n.b = b;
    return add(n);
  }

  // Counts the parser's own recursion; nesting past the cap is an error.
  struct Level {
    ExprParser& p;
    bool ok;
    explicit Level(ExprParser& parser) : p(parser), ok(++parser.level_ <= kMaxExprDepth) {
      if (!ok) p.fail("too deep");
    }
    ~Level() { --p.level_; }
  };

  int32_t parseOr() {
    Level level(*this);
    if (!level.ok) return -1;
    int32_t a = parseAnd();
    while (a >= 0 && keyword("or")) {
      const int32_t b = parseAnd();
      if (b < 0) return -1;
      a = binary(kOpOr, a, b);
    }
    return a;
  }
  int32_t parseAnd() {
    int32_t a = parseComparison();
    while (a >= 0 && keyword("and")) {
      const int32_t b = parseComparison();
      if (b < 0) return -1;
      a = binary(kOpAnd, a, b);
    }
    return a;
  }
  int32_t parseComparison() {
    static const struct {
      const char* s;
      int32_t op;
    } kOps[] = {{"==", kOpEq}, {"~=", kOpNe}, {"!=", kOpNe}, {"<=", kOpLe}, {">=", kOpGe}, {"<", kOpLt}, {">", kOpGt}};
    int32_t a = parseSum();
    while (a >= 0) {
      int32_t op = -1;
      for (const auto& o : kOps)
        if (symbol(o.s)) {
          op = o.op;
          break;
        }
      if (op < 0) break;
      const int32_t b = parseSum();
      if (b < 0) return -1;
      a = binary(op, a, b);
    }
    return a;
  }
  int32_t parseSum() {
    int32_t a = parseProduct();
    while (a >= 0) {
      int32_t op;
      if (symbol("+")) op = kOpAdd;
      else if (symbol("-")) op = kOpSub;
      else break;
      const int32_t b = parseProduct();
      if (b < 0) return -1;
      a = binary(op, a, b);
    }
    return a;
  }
  int32_t parseProduct() {
    int32_t a = parseUnary();
    while (a >= 0) {
      int32_t op;
      if (symbol("*")) op = kOpMul;
      else if (symbol("/")) op = kOpDiv;
      else if (symbol("%")) op = kOpMod;
      else break;
      const int32_t b = parseUnary();
      if (b < 0) return -1;
      a = binary(op, a, b);
    }
    return a;
  }
  int32_t parseUnary() {
    Level level(*this);
    if (!level.ok) return -1;
    int32_t op = -1;
    if (symbol("-")) op = kOpNeg;
    else if (keyword("not")) op = kOpNot;
    if (op < 0) return parsePower();
    const int32_t a = parseUnary();
    if (a < 0) return -1;
    ExprNode n;
    n.op = op;
    n.a = a;
    return add(n);
  }
  int32_t parsePower() {
    const int32_t a = parsePrimary();
    if (a < 0 || !symbol("^")) return a;
    const int32_t b = parseUnary();
    if (b < 0) return -1;
    return binary(kOpPow, a, b);
  }

  int32_t envNode(int32_t slot) {
    ExprNode n;
    n.op = kOpEnv;
    n.slot = slot;
    return add(n);
  }

  int32_t parsePrimary() {
    skipBlanks();
    if (pos_ >= text_.size()) return fail("end of text");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      const int32_t inner = parseOr();
      if (inner < 0) return -1;
      if (!symbol(")")) return fail(") expected");
      return inner;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      const char* start = text_.c_str() + pos_;
      char* end = nullptr;
      const double v = std::strtod(start, &end);
      if (end == start) return fail("number");
      pos_ += size_t(end - start);
      ExprNode n;
      n.op = kOpConst;
      n.constant = v;
      return add(n);
    }
    if (keyword("comp:GetPrefs")) return parsePrefs();
    if (keyword("comp.RenderStart")) return envNode(1);
    if (keyword("comp.RenderEnd")) return envNode(2);
    if (keyword("time")) return envNode(0);
    if (symbol("Controls.")) {
      const size_t at = pos_;
      size_t end = at;
      while (end < text_.size() && isWordChar(text_[end])) ++end;
      const std::string name = text_.substr(at, end - at);
      const int index = controlIndex(name);
      pos_ = end;
      if (index < 0) return fail("control " + name);
      ExprNode n;
      n.op = kOpControl;
      n.slot = index;
      return add(n);
    }
    for (const Function& f : kFunctions) {
      if (!keyword(f.name)) continue;
      if (!symbol("(")) return fail("( expected");
      int32_t args[3] = {-1, -1, -1};
      for (int i = 0; i < f.args; ++i) {
        if (i > 0 && !symbol(",")) return fail(", expected");
        args[i] = parseOr();
        if (args[i] < 0) return -1;
      }
      if (!symbol(")")) return fail(") expected");
      ExprNode n;
      n.op = f.op;
      n.a = args[0];
      n.b = args[1];
      n.c = args[2];
      return add(n);
    }
    return fail("unknown token");
  }

  int32_t parsePrefs() {
    if (!symbol("(")) return fail("( expected");
    skipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '\'') return fail("pref name");
    const size_t close = text_.find('\'', pos_ + 1);
    if (close == std::string::npos) return fail("pref name");
    const std::string name = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (!symbol(")")) return fail(") expected");
    if (name == "Comp.FrameFormat.Width") return envNode(3);
    if (name == "Comp.FrameFormat.Height") return envNode(4);
    return fail("pref " + name);
  }

  const std::string& text_;
  CompiledInput& out_;
  size_t pos_ = 0;
  int level_ = 0;
  std::string error_;
  std::vector<int32_t> depth_;
};

bool truthy(const ExprValue& v) { return v.x != 0 || std::isnan(v.x); }
ExprValue number(double x) { return ExprValue{x, 0, false}; }

}  // namespace

int controlIndex(const std::string& name) {
  for (int i = 0; i < kControlCount; ++i)
    if (name == kControls[i]) return i;
  return -1;
}

const char* controlName(int index) { return index >= 0 && index < kControlCount ? kControls[index] : ""; }

bool compileExpression(const std::string& text, CompiledInput& out, std::string& error) {
  out.nodes.clear();
  out.root = -1;
  error.clear();
  if (text.size() > kMaxExprLength) {
    error = "too long at " + std::to_string(kMaxExprLength);
    return false;
  }
  ExprParser parser(text, out);
  const int32_t root = parser.parseAll();
  parser.skipBlanks();
  if (root >= 0 && parser.error().empty() && parser.pos() == text.size()) {
    out.root = root;
    return true;
  }
  error = !parser.error().empty() ? parser.error() : "trailing text at " + std::to_string(parser.pos());
  out.nodes.clear();
  out.root = -1;
  return false;
}

bool compileInput(CompiledInput& out, const FusionMacro& macro, const std::string& tool, const std::string& input,
                  double defaultValue, std::string& error) {
  out.constant = ExprValue{defaultValue, defaultValue, false};
  out.nodes.clear();
  out.root = -1;
  const FusionInput* in = findInputText(macro, tool, input);
  if (!in) return true;
  if (!in->expression.empty()) {
    std::string message;
    if (!compileExpression(in->expression, out, message)) {
      error = tool + "." + input + ": " + message;
      return false;
    }
    return true;
  }
  const std::string& v = in->value;
  if (v.empty()) return true;
  if (v[0] == '{') {
    double a = 0, b = 0;
    if (std::sscanf(v.c_str(), "{ %lf , %lf", &a, &b) == 2) out.constant = ExprValue{a, b, true};
    return true;
  }
  const char* start = v.c_str();
  char* end = nullptr;
  const double x = std::strtod(start, &end);
  if (end != start) out.constant.x = x;
  return true;
}

ExprValue evalNode(const CompiledInput& in, int32_t node, const ExprEnv& env) {
  if (node < 0 || size_t(node) >= in.nodes.size()) return ExprValue{};
  const ExprNode& n = in.nodes[size_t(node)];
  auto A = [&] { return evalNode(in, n.a, env); };
  auto B = [&] { return evalNode(in, n.b, env); };
  switch (n.op) {
    case kOpConst: return number(n.constant);
    case kOpEnv: {
      const double slots[5] = {env.time, env.renderStart, env.renderEnd, env.width, env.height};
      return number(n.slot >= 0 && n.slot < 5 ? slots[n.slot] : 0);
    }
    case kOpControl: return number(n.slot >= 0 && n.slot < kControlCount ? env.controls[n.slot] : 0);
    case kOpNeg: {
      const ExprValue a = A();
      return ExprValue{-a.x, -a.y, a.point};
    }
    case kOpNot: {
      const double x = A().x;
      return number(x == 0 ? 1 : 0);  // not-a-number compares unequal: 0
    }
    case kOpAdd: return number(A().x + B().x);
    case kOpSub: return number(A().x - B().x);
    case kOpMul: return number(A().x * B().x);
    case kOpDiv: return number(A().x / B().x);
    case kOpPow: return number(std::pow(A().x, B().x));
    case kOpMod: {
      const double a = A().x, b = B().x;
      return number(a - std::floor(a / b) * b);
    }
    case kOpEq: return number(A().x == B().x ? 1 : 0);
    case kOpNe: return number(A().x != B().x ? 1 : 0);
    case kOpLt: return number(A().x < B().x ? 1 : 0);
    case kOpGt: return number(A().x > B().x ? 1 : 0);
    case kOpLe: return number(A().x <= B().x ? 1 : 0);
    case kOpGe: return number(A().x >= B().x ? 1 : 0);
    case kOpAnd:
      if (!truthy(A())) return number(0);
      return number(truthy(B()) ? 1 : 0);
    case kOpOr:
      if (truthy(A())) return number(1);
      return number(truthy(B()) ? 1 : 0);
    case kOpIif: return truthy(A()) ? B() : evalNode(in, n.c, env);
    case kOpFloor: return number(std::floor(A().x));
    case kOpCeil: return number(std::ceil(A().x));
    case kOpMin: {
      const double a = A().x, b = B().x;
      return number(b < a ? b : a);
    }
    case kOpMax: {
      const double a = A().x, b = B().x;
      return number(b > a ? b : a);
    }
    case kOpFmod: {
      const double a = A().x;
      return number(std::fmod(a, B().x));
    }
    case kOpSin: return number(std::sin(A().x));
    case kOpCos: return number(std::cos(A().x));
    case kOpExp: return number(std::exp(A().x));
    case kOpAbs: return number(std::fabs(A().x));
    case kOpSqrt: return number(std::sqrt(A().x));
    case kOpPoint: {
      const double a = A().x;
      return ExprValue{a, B().x, true};
    }
    default: return ExprValue{};
  }
}

ExprValue evalInput(const CompiledInput& in, const ExprEnv& env) {
  return in.root < 0 ? in.constant : evalNode(in, in.root, env);
}

}  // namespace deduv
