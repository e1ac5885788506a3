/*
 * Writes drawings out as JSON text and makes cut-paper versions of them. The small builders fill
 * Part records, and Pd collects path commands that text() prints and flatten() turns into point
 * runs. drawingText descends through partsText and partText, which call each other for nested
 * parts. cutPaper sends the top-level parts through cutPart, which takes an outline, redraws it in
 * short uneven snips and may add a shadow and an edge piece. The unevenness comes from wob, a pure
 * function of seed and index, so equal input gives equal output.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace libgen {

namespace {

// Adds the quote marks and nothing else, so callers must pass text without quotes or backslashes
// of its own.
std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Adds eight points, for t from 1/8 to 1. The start p0 is left out because the caller's run
// already ends there, and t = 1 lands on p3.
void cubicPoints(Pt p0, Pt p1, Pt p2, Pt p3, std::vector<Pt>& out) {
  for (int i = 1; i <= 8; ++i) {
    const double t = i / 8.0, u = 1 - t;
    out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
  }
}

std::string pointsText(const std::vector<std::pair<std::string, Pt>>& pts) {
  std::string o = "{";
  for (std::size_t i = 0; i < pts.size(); ++i)
    o += (i ? ", " : "") + quote(pts[i].first) + ": [" + num(pts[i].second.x) + ", " + num(pts[i].second.y) + "]";
  return o + "}";
}

// The part's outline as closed point runs (open strokes stay open).
std::vector<std::vector<Pt>> outlineOf(const Part& p) {
  std::vector<std::vector<Pt>> runs;
  const int n = 28;
  switch (p.shape) {
    // The corner radius in s[4] plays no part here, so a rounded rectangle is cut with square
    // corners.
    case Part::Shape::Rect: {
      const double x = p.s[0], y = p.s[1], w = p.s[2], h = p.s[3];
      runs.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
      break;
    }
    case Part::Shape::Circle:
    case Part::Shape::Ellipse: {
      const double rx = p.s[2], ry = p.shape == Part::Shape::Circle ? p.s[2] : p.s[3];
      std::vector<Pt> run;
      // Stops before the full turn so that the first point isn't repeated. With a radius of 30 the
      // sides are about 6.7 long, under the 14 of snipped, so a side is one snip.
      for (int i = 0; i < n; ++i)
        run.push_back({p.s[0] + rx * std::cos(2 * std::numbers::pi * i / n), p.s[1] + ry * std::sin(2 * std::numbers::pi * i / n)});
      runs.push_back(run);
      break;
    }
    case Part::Shape::Path:
      runs = p.d.flatten();
      break;
    case Part::Shape::None:
      break;
  }
  return runs;
}

// Half the sum of cross products, with a sign that tells the direction of the run: 0,0 10,0 10,10
// 0,10 gives +100, and the same points backwards give -100.
double areaOf(const std::vector<Pt>& run) {
  double a = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Pt p = run[i], q = run[(i + 1) % run.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// The run grown outwards by d (mitred corners, limited at sharp ones).
std::vector<Pt> grown(const std::vector<Pt>& run, double d) {
  const double side = areaOf(run) > 0 ? -1 : 1;
  std::vector<Pt> out;
  const std::size_t n = run.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Pt a = run[(i + n - 1) % n], b = run[i], c = run[(i + 1) % n];
    auto normal = [side](Pt p, Pt q) {
      const double len = std::max(std::hypot(q.x - p.x, q.y - p.y), 1e-9);
      return Pt{side * (q.y - p.y) / len, -side * (q.x - p.x) / len};
    };
    const Pt n1 = normal(a, b), n2 = normal(b, c);
    Pt m{n1.x + n2.x, n1.y + n2.y};
    const double len = std::max(std::hypot(m.x, m.y), 1e-9);
    m = {m.x / len, m.y / len};
    // Dividing by the cosine between corner direction and edge normal keeps the new edges at
    // distance d: at a right angle, 7 / 0.707 = 9.9. The floor of 0.5 stops sharp corners from
    // shooting away, so a corner moves by 2d at most.
    const double k = d / std::max(m.x * n1.x + m.y * n1.y, 0.5);
    out.push_back({b.x + m.x * k, b.y + m.y * k});
  }
  return out;
}

// Snips along each edge, each snip's end a little off the true line.
Pd snipped(const std::vector<std::vector<Pt>>& runs, const std::vector<bool>& closed, std::uint32_t seed) {
  Pd d;
  int k = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto& run = runs[r];
    if (run.size() < 2) continue;
    // A closed run has one edge more, from its last point back to the first.
    const std::size_t edges = closed[r] ? run.size() : run.size() - 1;
    d.M(run[0].x + 0.6 * wob(seed, k), run[0].y + 0.6 * wob(seed, k + 1));
    for (std::size_t i = 0; i < edges; ++i) {
      const Pt a = run[i], b = run[(i + 1) % run.size()];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Edges are split by whole lengths of 14: 50 gives 3 snips of about 16.7, and a shorter edge
      // than 14 still gets one.
      const int steps = std::max(1, int(len / 14));
      for (int s = 1; s <= steps; ++s) {
        ++k;
        const double t = double(s) / steps;
        // The last snip of an edge strays by 0.8 at most, the ones before it by up to 1.8, so
        // corners stay near their place while the sides look hand cut.
        const double j = s == steps ? 0.8 : 1.8;
        d.L(a.x + (b.x - a.x) * t + j * wob(seed, 2 * k), a.y + (b.y - a.y) * t + j * wob(seed, 2 * k + 1));
      }
    }
    if (closed[r]) d.Z();
  }
  return d;
}

Part cutPart(const Part& p, std::uint32_t seed, bool top) {
  Part out = p;
  out.parts.clear();
  out.stroke = "none";
  out.weight = -1;
  std::vector<Part> wrap;
  const auto runs = outlineOf(p);
  if (!runs.empty()) {
    std::vector<bool> closed;
    for (std::size_t i = 0; i < runs.size(); ++i)
      closed.push_back(p.shape != Part::Shape::Path || p.d.closedRun(i));
    // One open run makes the whole part count as open: it keeps its line and gets neither shadow
    // nor edge piece.
    const bool open = std::find(closed.begin(), closed.end(), false) != closed.end();
    out.shape = Part::Shape::Path;
    out.d = snipped(runs, closed, seed);
    if (open) {
      out.stroke = p.stroke.empty() ? "line" : p.stroke;
      out.weight = p.weight;
    }
    if (top && !open && p.fill != "none") {
      // Copied while out still has no children, so nested parts end up on the main piece alone.
      // The wrap order is shadow, edge, then the piece itself, from back to front.
      Part shadow = out;
      shadow.name = p.name + "-shadow";
      shadow.fill = "shade";
      shadow.opacity = 0.3;
      shadow.hasAt = true;
      shadow.at = {p.at.x + 4, p.at.y + 5};
      shadow.marks.clear();
      wrap.push_back(shadow);
      Part edge = out;
      edge.name = p.name + "-edge";
      edge.fill = "deduv";
      edge.stroke = "none";
      edge.marks.clear();
      std::vector<std::vector<Pt>> wide;
      // Runs of one or two points enclose nothing and go through unchanged, which also keeps wide
      // in step with closed.
      for (const auto& run : runs) wide.push_back(run.size() > 2 ? grown(run, 7) : run);
      edge.d = snipped(wide, closed, seed + 7);
      wrap.push_back(edge);
    }
  }
  // Top-level seeds are consecutive, so plain counting would give neighbours' children the same
  // ones. The multiplication, wrapping at 32 bits, spreads them apart.
  std::uint32_t childSeed = seed * 2654435761u + 17;
  for (const Part& c : p.parts) out.parts.push_back(cutPart(c, childSeed++, false));
  wrap.push_back(out);
  if (wrap.size() == 1) return wrap[0];
  Part g;
  g.name = p.name + "-cut";
  g.parts = wrap;
  return g;
}

}  // namespace

std::string partsText(const std::vector<Part>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + partText(parts[i]);
  return out + "]";
}

// Leaves out fields that still hold their unset value: empty text, a negative weight or opacity, a
// zero turn. A weight of 0 is therefore written.
std::string partText(const Part& p) {
  std::string o = "{";
  auto key = [&o](const std::string& k, const std::string& v) {
    if (o.size() > 1) o += ", ";
    o += quote(k) + ": " + v;
  };
  if (!p.name.empty()) key("name", quote(p.name));
  if (!p.role.empty()) key("role", quote(p.role));
  if (!p.fill.empty()) key("fill", quote(p.fill));
  if (!p.stroke.empty()) key("stroke", quote(p.stroke));
  if (p.weight >= 0) key("weight", num(p.weight));
  if (p.opacity >= 0) key("opacity", num(p.opacity));
  if (p.evenodd) key("evenodd", "true");
  if (!p.bone.empty()) key("bone", quote(p.bone));
  if (p.z != 0) key("z", num(p.z));
  if (!p.marks.empty()) key("marks", quote(p.marks));
  if (p.noHatch) key("hatch", "false");
  switch (p.shape) {
    case Part::Shape::Rect:
      key("rect", "[" + num(p.s[0]) + ", " + num(p.s[1]) + ", " + num(p.s[2]) + ", " + num(p.s[3]) + "]");
      if (p.s[4] > 0) key("r", num(p.s[4]));
      break;
    case Part::Shape::Circle:
      key("circle", "[" + num(p.s[0]) + ", " + num(p.s[1]) + ", " + num(p.s[2]) + "]");
      break;
    case Part::Shape::Ellipse:
      key("ellipse", "[" + num(p.s[0]) + ", " + num(p.s[1]) + ", " + num(p.s[2]) + ", " + num(p.s[3]) + "]");
      break;
    case Part::Shape::Path:
      key("d", quote(p.d.text()));
      break;
    case Part::Shape::None:
      break;
  }
  if (p.hasAt) key("at", "[" + num(p.at.x) + ", " + num(p.at.y) + "]");
  if (p.turn != 0) key("turn", num(p.turn));
  if (p.spin != 0) key("spin", num(p.spin));
  if (p.hasPivot) key("pivot", "[" + num(p.pivot.x) + ", " + num(p.pivot.y) + "]");
  if (!p.parts.empty()) key("parts", partsText(p.parts));
  return o + "}";
}

std::string num(double x) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", x);
  std::string s = buf;
  // Small negatives such as -0.04 print as -0.0; they are given the same text as zero.
  if (s == "-0.0") s = "0.0";
  return s;
}

// 32-bit FNV-1a. Reading the characters as unsigned keeps the result the same whether or not char
// is signed.
std::uint32_t seedOf(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

double wob(std::uint32_t seed, int i) {
  std::uint32_t h = seed ^ (std::uint32_t(i) * 0x9e3779b9u);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  // The low 16 bits are scaled so that 0 gives -1 and 65535 gives +1, both ends included.
  return (h & 0xffff) / 32767.5 - 1.0;
}

Pd& Pd::M(double x, double y) { cmds.push_back({'M', {x, y}}); return *this; }
Pd& Pd::L(double x, double y) { cmds.push_back({'L', {x, y}}); return *this; }
Pd& Pd::C(double x1, double y1, double x2, double y2, double x, double y) {
  cmds.push_back({'C', {x1, y1, x2, y2, x, y}});
  return *this;
}
Pd& Pd::Q(double x1, double y1, double x, double y) { cmds.push_back({'Q', {x1, y1, x, y}}); return *this; }
Pd& Pd::Z() { cmds.push_back({'Z', {}}); return *this; }

Pd Pd::poly(const std::vector<Pt>& pts) {
  Pd d = line(pts);
  return d.Z();
}

Pd Pd::line(const std::vector<Pt>& pts) {
  Pd d;
  for (std::size_t i = 0; i < pts.size(); ++i) i ? d.L(pts[i].x, pts[i].y) : d.M(pts[i].x, pts[i].y);
  return d;
}

// Closed Catmull-Rom curve through the given points, written as cubics: the control points lie a
// sixth of the distance between the neighbours away. Fewer than three points fall back to straight
// lines.
Pd Pd::blob(const std::vector<Pt>& p) {
  Pd d;
  const std::size_t n = p.size();
  if (n < 3) return poly(p);
  d.M(p[0].x, p[0].y);
  for (std::size_t i = 0; i < n; ++i) {
    const Pt p0 = p[(i + n - 1) % n], p1 = p[i], p2 = p[(i + 1) % n], p3 = p[(i + 2) % n];
    d.C(p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6, p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6, p2.x,
        p2.y);
  }
  return d.Z();
}

Pd Pd::gear(double cx, double cy, double r, int teeth) {
  Pd d;
  // Tooth height is 0.3 of the pitch, capped at a fifth of the radius. For r = 50, 20 teeth give
  // 4.7, while 8 teeth would give 11.8 and are held at 10.
  const double h = std::min(r * 2 * std::numbers::pi / teeth * 0.3, 0.2 * r);
  const double ro = r + h, rr = r - 1.15 * h, s = 2 * std::numbers::pi / teeth;
  auto at = [&](double q, double t) { return Pt{cx + q * std::cos(t), cy + q * std::sin(t)}; };
  for (int i = 0; i < teeth; ++i) {
    const double b = i * s;
    const Pt a = at(rr, b - 0.3 * s), t1 = at(ro, b - 0.17 * s), t2 = at(ro, b + 0.17 * s), e = at(rr, b + 0.3 * s);
    i ? d.L(a.x, a.y) : d.M(a.x, a.y);
    d.L(t1.x, t1.y).L(t2.x, t2.y).L(e.x, e.y);
    const Pt c = at(rr, b + 0.5 * s), f = at(rr, b + 0.7 * s);
    d.Q(c.x, c.y, f.x, f.y);
  }
  return d.Z();
}

Pd& Pd::arc(double cx, double cy, double r, double from, double to, bool join) {
  // One cubic covers 90 degrees at most, so 0 to 270 takes three. A sweep with to below from makes
  // step and k negative and runs the other way.
  const int pieces = std::max(1, int(std::ceil(std::fabs(to - from) / 90)));
  const double step = (to - from) / pieces * std::numbers::pi / 180;
  double a = from * std::numbers::pi / 180;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  const double x0 = cx + r * std::cos(a), y0 = cy + r * std::sin(a);
  join ? L(x0, y0) : M(x0, y0);
  for (int i = 0; i < pieces; ++i) {
    const double b = a + step;
    C(cx + r * (std::cos(a) - k * std::sin(a)), cy + r * (std::sin(a) + k * std::cos(a)),
      cx + r * (std::cos(b) + k * std::sin(b)), cy + r * (std::sin(b) - k * std::cos(b)), cx + r * std::cos(b),
      cy + r * std::sin(b));
    a = b;
  }
  return *this;
}

std::string Pd::text() const {
  std::string o;
  for (const Cmd& c : cmds) {
    if (!o.empty()) o += ' ';
    o += c.op;
    const int n = c.op == 'C' ? 6 : c.op == 'Q' ? 4 : c.op == 'Z' ? 0 : 2;
    for (int i = 0; i < n; ++i) o += ' ' + num(c.v[i]);
  }
  return o;
}

std::vector<std::vector<Pt>> Pd::flatten() const {
  std::vector<std::vector<Pt>> runs;
  Pt cur;
  for (const Cmd& c : cmds) {
    if (c.op == 'M') {
      runs.push_back({{c.v[0], c.v[1]}});
    } else if (runs.empty()) {
      continue;
    } else if (c.op == 'L') {
      runs.back().push_back({c.v[0], c.v[1]});
    } else if (c.op == 'C') {
      cubicPoints(cur, {c.v[0], c.v[1]}, {c.v[2], c.v[3]}, {c.v[4], c.v[5]}, runs.back());
    } else if (c.op == 'Q') {
      // A quadratic is the same curve as a cubic whose control points lie two thirds of the way
      // from the ends to q.
      const Pt q{c.v[0], c.v[1]}, e{c.v[2], c.v[3]};
      cubicPoints(cur, {cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)},
                  {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)}, e, runs.back());
    }
    if (c.op == 'Z') {
      cur = runs.back().front();
    } else if (!runs.empty()) {
      cur = runs.back().back();
    }
  }
  // A closing point equal to the start is dropped.
  for (auto& run : runs)
    if (run.size() > 2 && std::hypot(run.back().x - run.front().x, run.back().y - run.front().y) < 0.05) run.pop_back();
  return runs;
}

// Counts runs by their M, as flatten does, so the same index means the same run in both.
bool Pd::closedRun(std::size_t i) const {
  std::size_t run = 0;
  bool open = false;
  for (std::size_t k = 0; k < cmds.size(); ++k) {
    if (cmds[k].op == 'M') {
      if (open) ++run;
      open = true;
      if (run > i) return false;
    }
    if (cmds[k].op == 'Z' && run == i && open) return true;
  }
  return false;
}

Part rect(const std::string& name, double x, double y, double w, double h, const std::string& role,
          const std::string& fill, double r) {
  Part p;
  p.name = name;
  p.role = role;
  p.fill = fill;
  p.shape = Part::Shape::Rect;
  p.s[0] = x, p.s[1] = y, p.s[2] = w, p.s[3] = h, p.s[4] = r;
  return p;
}

Part circ(const std::string& name, double cx, double cy, double r, const std::string& role, const std::string& fill) {
  Part p;
  p.name = name;
  p.role = role;
  p.fill = fill;
  p.shape = Part::Shape::Circle;
  p.s[0] = cx, p.s[1] = cy, p.s[2] = r;
  return p;
}

Part ell(const std::string& name, double cx, double cy, double rx, double ry, const std::string& role,
         const std::string& fill) {
  Part p = circ(name, cx, cy, rx, role, fill);
  p.shape = Part::Shape::Ellipse;
  p.s[3] = ry;
  return p;
}

Part path(const std::string& name, const Pd& d, const std::string& role, const std::string& fill) {
  Part p;
  p.name = name;
  p.role = role;
  p.fill = fill;
  p.shape = Part::Shape::Path;
  p.d = d;
  return p;
}

Part stroke(const std::string& name, const Pd& d, const std::string& role, const std::string& strokeWord,
            double weight) {
  Part p = path(name, d, role, "none");
  p.stroke = strokeWord;
  p.weight = weight;
  return p;
}

Part group(const std::string& name, std::vector<Part> parts) {
  Part p;
  p.name = name;
  p.parts = std::move(parts);
  return p;
}

std::string drawingText(const Drawing& d) {
  std::string o = "{" + quote("about") + ": " + quote(d.about) + ", " + quote("box") + ": [" + num(d.box[0]) + ", " +
                  num(d.box[1]) + ", " + num(d.box[2]) + ", " + num(d.box[3]) + "], " + quote("tags") + ": [";
  for (std::size_t i = 0; i < d.tags.size(); ++i) o += (i ? ", " : "") + quote(d.tags[i]);
  o += "]";
  // A rigged drawing is written by its views and its own parts are left out. The name is never
  // part of the text, so the caller has to store it.
  if (!d.rig.empty()) {
    o += ", " + quote("rig") + ": " + quote(d.rig);
    if (!d.age.empty()) o += ", " + quote("age") + ": " + quote(d.age);
    o += ", " + quote("views") + ": {";
    for (std::size_t i = 0; i < d.views.size(); ++i) {
      const View& v = d.views[i];
      o += (i ? ", " : "") + quote(v.name) + ": {" + quote("joints") + ": " + pointsText(v.joints) + ", " +
           quote("parts") + ": " + partsText(v.parts);
      if (!v.faces.empty()) {
        o += ", " + quote("faces") + ": {";
        for (std::size_t f = 0; f < v.faces.size(); ++f)
          o += (f ? ", " : "") + quote(v.faces[f].first) + ": " + partsText(v.faces[f].second);
        o += "}";
      }
      o += "}";
    }
    o += "}";
  } else {
    o += ", " + quote("parts") + ": " + partsText(d.parts);
  }
  if (!d.ports.empty()) o += ", " + quote("ports") + ": " + pointsText(d.ports);
  return o + "}";
}

Drawing cutPaper(const Drawing& base, const std::string& name, const std::string& about) {
  Drawing d = base;
  d.name = name;
  d.about = about;
  d.tags.push_back("deduv");
  d.parts.clear();
  // The seed comes from the new name and grows by one per part, so parts of equal shape are cut
  // differently. Box and ports stay those of the base.
  std::uint32_t seed = seedOf(name);
  for (const Part& p : base.parts) d.parts.push_back(cutPart(p, seed++, true));
  return d;
}

}  // namespace libgen
