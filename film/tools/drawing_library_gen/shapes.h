#pragma once
// The generator's building blocks: parts made of rectangles, circles,
// ellipses, path data and gear outlines, grouped into drawings and written as
// drawing text (every computed number with one decimal).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace libgen {

struct Pt {
  double x = 0, y = 0;
};

// Path data built in code: M, L, C, Q and Z, kept as numbers so a drawing can
// be re-cut (see cutPaper).
class Pd {
 public:
  Pd& M(double x, double y);
  Pd& L(double x, double y);
  Pd& C(double x1, double y1, double x2, double y2, double x, double y);
  Pd& Q(double x1, double y1, double x, double y);
  Pd& Z();
  // A closed polygon through the points.
  static Pd poly(const std::vector<Pt>& pts);
  // An open line through the points.
  static Pd line(const std::vector<Pt>& pts);
  // A smooth closed blob through the points (Catmull-Rom as cubics).
  static Pd blob(const std::vector<Pt>& pts);
  // A gear outline: teeth around a root circle.
  static Pd gear(double cx, double cy, double r, int teeth);
  // An arc of a circle as cubic pieces (degrees, clockwise on screen).
  Pd& arc(double cx, double cy, double r, double from, double to, bool join);
  std::string text() const;
  // Each closed or open run flattened into points.
  std::vector<std::vector<Pt>> flatten() const;
  bool closedRun(std::size_t i) const;

  struct Cmd {
    char op;
    double v[6];
  };
  std::vector<Cmd> cmds;
};

struct Part {
  std::string name;
  std::string fill;    // "" keeps the reader's default
  std::string stroke;  // "" keeps the reader's default
  std::string role;
  double weight = -1, opacity = -1, z = 0, turn = 0, spin = 0;
  bool evenodd = false, hasAt = false, hasPivot = false;
  Pt at, pivot;
  std::string marks, bone;
  bool noHatch = false;
  // Exactly one shape (or none for a group).
  enum class Shape { None, Rect, Circle, Ellipse, Path } shape = Shape::None;
  double s[5] = {0, 0, 0, 0, 0};  // rect x y w h r; circle cx cy r; ellipse cx cy rx ry
  Pd d;
  std::vector<Part> parts;

  Part& st(const std::string& s_) { stroke = s_; return *this; }
  Part& fl(const std::string& f) { fill = f; return *this; }
  Part& w(double x) { weight = x; return *this; }
  Part& op(double x) { opacity = x; return *this; }
  Part& mk(const std::string& m) { marks = m; return *this; }
  Part& eo() { evenodd = true; return *this; }
  Part& bn(const std::string& b) { bone = b; return *this; }
  Part& zz(double x) { z = x; return *this; }
  Part& place(double x, double y) { hasAt = true; at = {x, y}; return *this; }
  Part& tn(double deg) { turn = deg; return *this; }
  Part& spinning(double degPerSecond, double px, double py) {
    spin = degPerSecond;
    hasPivot = true;
    pivot = {px, py};
    return *this;
  }
  Part& kids(std::vector<Part> k) { parts = std::move(k); return *this; }
};

Part rect(const std::string& name, double x, double y, double w, double h, const std::string& role,
          const std::string& fill = "body", double r = 0);
Part circ(const std::string& name, double cx, double cy, double r, const std::string& role,
          const std::string& fill = "body");
Part ell(const std::string& name, double cx, double cy, double rx, double ry, const std::string& role,
         const std::string& fill = "body");
Part path(const std::string& name, const Pd& d, const std::string& role, const std::string& fill = "body");
// An open stroke: no fill.
Part stroke(const std::string& name, const Pd& d, const std::string& role, const std::string& strokeWord,
            double weight);
Part group(const std::string& name, std::vector<Part> parts);

struct View {
  std::string name;
  std::vector<std::pair<std::string, Pt>> joints;
  std::vector<Part> parts;
  std::vector<std::pair<std::string, std::vector<Part>>> faces;
};

struct Drawing {
  std::string name, about;
  double box[4] = {0, 0, 100, 100};
  std::vector<std::string> tags;
  std::vector<Part> parts;
  std::vector<std::pair<std::string, Pt>> ports;
  // Rigged figures only.
  std::string rig, age;
  std::vector<View> views;
};

std::string drawingText(const Drawing& d);
// One part object, or a list of them, as drawing text.
std::string partText(const Part& p);
std::string partsText(const std::vector<Part>& parts);
std::string num(double x);

// The same drawing cut from paper: every outline re-cut in short straight
// snips, a white paper edge behind each piece and a soft shadow under it.
Drawing cutPaper(const Drawing& base, const std::string& name, const std::string& about);

// A deterministic wobble in -1..1 from a seed and a step.
double wob(std::uint32_t seed, int i);
std::uint32_t seedOf(const std::string& text);

// Every drawing the generator makes, in the order each maker adds them.
using Library = std::vector<Drawing>;
void addPlainA(Library& lib);  // agora .. clock
void addPlainB(Library& lib);  // cloud .. flask
void addPlainC(Library& lib);  // flower .. kettle, person
void addPlainD(Library& lib);  // lamp-post .. pump
void addPlainE(Library& lib);  // radiator .. wooden-crate
void addFigures(Library& lib);

}  // namespace libgen
