// A display list written in the JSON form that `vellora-film draw` reads, so
// a frame can be kept, looked at and drawn again on its own.
#include <algorithm>
#include <cmath>

#include "draw_list.h"

namespace sl {

namespace {

Json num(double x) { return Json(x); }

Json numbers(const double* v, std::size_t n) {
  Json a = Json::array();
  for (std::size_t i = 0; i < n; ++i) a.items.push_back(num(v[i]));
  return a;
}

Json color(const RGBA& c) {
  const double v[4] = {c.r, c.g, c.b, c.a};
  return numbers(v, 4);
}

Json point(V2 p) {
  const double v[2] = {p.x, p.y};
  return numbers(v, 2);
}

// The comparison is exact, so a matrix that rounding has moved slightly off the identity is still
// written out.
bool isIdentity(const Affine& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

Json affine(const Affine& m) {
  const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  return numbers(v, 6);
}

bool isIdentity3(const double* m) {
  static const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return std::equal(m, m + 9, id);
}

bool sameColor(const RGBA& a, const RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Builds one op's object by comparing its fields with a default-constructed op or with zeros and
// leaving out those that match. The picture name was already chosen by drawListJson and is read
// just for picture paint.
Json opJson(const DrawOp& op, const std::string& picture) {
  static const DrawOp plain;
  Json o = Json::object();
  o.set("path", Json(op.path ? pathDataText(*op.path) : std::string("M0 0")));
  if (!isIdentity(op.xf)) o.set("xf", affine(op.xf));
  if (op.stroke) o.set("stroke", Json(true));
  if (op.evenOdd) o.set("evenOdd", Json(true));
  if (op.aliased) o.set("aliased", Json(true));
  if (op.width != plain.width) o.set("width", num(op.width));
  if (op.opacity != plain.opacity) o.set("opacity", num(op.opacity));
  if (op.feather != 0) o.set("feather", num(op.feather));
  if (op.seed != 0) o.set("seed", Json(op.seed));
  if (op.tag != plain.tag) o.set("tag", Json(op.tag));
  if (op.dashOn != 0 || op.dashOff != 0 || op.dashPhase != 0) {
    const double d[3] = {op.dashOn, op.dashOff, op.dashPhase};
    o.set("dash", numbers(d, 3));
  }
  // Indexed by the paint number, so the names must stay in the order of the paint constants. The
  // range test below keeps other numbers from reading outside the table; they write no paint key.
  static const char* const kPaints[] = {"solid", "linear", "picture", "radial"};
  if (op.paint >= 0 && op.paint <= 3 && op.paint != kPaintSolid) o.set("paint", Json(kPaints[op.paint]));
  if (op.paint == kPaintPicture || !sameColor(op.color, plain.color)) o.set("color", color(op.color));
  if (!sameColor(op.color2, plain.color2)) o.set("color2", color(op.color2));
  if (op.gradFrom.x != 0 || op.gradFrom.y != 0) o.set("from", point(op.gradFrom));
  if (op.gradTo.x != 0 || op.gradTo.y != 0) o.set("to", point(op.gradTo));
  if (op.paint == kPaintPicture) o.set("picture", Json(picture));
  // The flag decides here, not the values, so an identity matrix that was given explicitly is
  // kept.
  if (op.pictureMatrixGiven) o.set("pictureMatrix", numbers(op.pictureMatrix, 9));
  if (op.blend == kBlendScreen) o.set("blend", Json("screen"));
  if (op.blend == kBlendMultiply) o.set("blend", Json("multiply"));
  // One differing field brings the whole group: amount 0 with kind 2 still writes amount, scale,
  // kind and matrix.
  if (op.texAmount != 0 || op.texKind != 0 || op.texScale != plain.texScale || !isIdentity3(op.texMatrix)) {
    Json t = Json::object();
    t.set("amount", num(op.texAmount));
    t.set("scale", num(op.texScale));
    t.set("kind", Json(op.texKind));
    t.set("matrix", numbers(op.texMatrix, 9));
    o.set("texture", t);
  }
  if (op.creaseAmount != 0 || op.creaseScale != 0 || op.creaseMode != 0) {
    Json c = Json::object();
    c.set("amount", num(op.creaseAmount));
    c.set("scale", num(op.creaseScale));
    c.set("mode", Json(op.creaseMode));
    o.set("crease", c);
  }
  if (op.edgeAmount != 0 || op.edgeB != 0 || op.edgeC != 0 || op.edgeWidth != 0 || op.edgeD != 0) {
    Json e = Json::object();
    e.set("amount", num(op.edgeAmount));
    e.set("ink", num(op.edgeB));
    e.set("grain", num(op.edgeC));
    e.set("width", num(op.edgeWidth));
    e.set("wobble", num(op.edgeD));
    o.set("edge", e);
  }
  if (op.pen != 0 || op.penB != 0 || op.penC != 0) {
    const double v[3] = {op.pen, op.penB, op.penC};
    o.set("pen", numbers(v, 3));
  }
  // The first name fills slot 0 so that styles 1 to 3 index the table directly; other values write
  // no style key.
  static const char* const kStyles[] = {"plain", "pencil", "marker", "chalk"};
  if (op.strokeStyle >= 1 && op.strokeStyle <= 3) o.set("style", Json(kStyles[op.strokeStyle]));
  if (!std::equal(op.styleParams, op.styleParams + 6, plain.styleParams)) {
    double v[6];
    std::copy(op.styleParams, op.styleParams + 6, v);
    o.set("styleParams", numbers(v, 6));
  }
  if (op.clipPath) {
    Json c = Json::object();
    c.set("path", Json(pathDataText(*op.clipPath)));
    if (!isIdentity(op.clipXf)) c.set("xf", affine(op.clipXf));
    if (op.clipEvenOdd) c.set("evenOdd", Json(true));
    o.set("clip", c);
  }
  return o;
}

void appendPoint(std::string& out, V2 p) {
  out += ' ';
  out += formatJsonNumber(p.x);
  out += ' ';
  out += formatJsonNumber(p.y);
}

}  // namespace

// Walks the verbs while k holds the index of the next unused point, which moves on by
// pathVerbPoints for the verb just written.
std::string pathDataText(const Path& path) {
  std::string out;
  std::size_t k = 0;
  for (std::size_t v = 0; v < path.verbs.size(); ++v) {
    const PathVerb verb = path.verbs[v];
    const std::size_t n = std::size_t(pathVerbPoints(verb));
    // A verb whose points run out ends the text there, keeping the verbs before it and reading
    // nothing past the array.
    if (k + n > path.points.size()) break;
    // Path data starts with a move; a path that does not gets one at its first point.
    if (out.empty() && verb != PathVerb::Move) {
      // k does not move here, so the verb still uses the same point: a leading line to (5, 6)
      // becomes "M 5 6 L 5 6". A verb without points gets V2{}.
      out += 'M';
      appendPoint(out, n ? path.points[k] : V2{});
    }
    if (!out.empty()) out += ' ';
    // Indexed by the enumerator's value, so a change to the order of PathVerb needs the same
    // change here.
    static const char kLetters[] = {'M', 'L', 'Q', 'C', 'Z'};
    out += kLetters[int(verb)];
    for (std::size_t i = 0; i < n; ++i) appendPoint(out, path.points[k + i]);
    k += n;
  }
  return out.empty() ? std::string("M0 0") : out;
}

// Converts the ops first, filling the picture table as picture ops are met, and attaches both at
// the end. An op that can't be written is skipped and the rest go on.
Json drawListJson(const OpList& list, const Affine& view, const PictureNamer& namePicture) {
  Json doc = Json::object();
  doc.set("background", color(list.background));
  if (!isIdentity(view)) doc.set("view", affine(view));
  if (list.deduv && list.deduvSize > 0) {
    Json d = Json::object();
    // The size is held to the form's range, so 4 becomes 8 and 2048 becomes 1024. The texels are
    // not written, and the seed is a fixed 1.
    d.set("size", Json(std::clamp(list.deduvSize, 8, kDrawListMaxDeduv)));
    d.set("seed", Json(1));
    doc.set("deduv", d);
  }
  Json pictures = Json::object();
  Json ops = Json::array();
  for (const DrawOp& op : list.ops) {
    // The cap counts ops already written, so skipped ones take no room; once it is reached the
    // rest of the list is left off.
    if (ops.items.size() >= kDrawListMaxOps) break;
    std::string picture;
    if (op.paint == kPaintPicture) {
      if (!op.picture || !namePicture) continue;
      // Asked once for each op that has a picture, so ops share a table entry just when the namer
      // returns the same name for them.
      const std::string file = namePicture(*op.picture);
      if (file.empty() || !isPlainPictureName(file)) continue;
      // The cap applies to new names alone: with 64 listed, an op using one of them still goes in,
      // while one bringing a 65th is left out.
      if (!pictures.find(file)) {
        if (pictures.size() >= kDrawListMaxPictures) continue;
        pictures.set(file, Json(file));
      }
      picture = file;
    }
    ops.items.push_back(opJson(op, picture));
  }
  if (pictures.size()) doc.set("pictures", pictures);
  doc.set("ops", ops);
  return doc;
}

}  // namespace sl
