/*
 * Turns a parsed JSON draw list into a DrawListFile. readDrawList goes from the top-level settings
 * to the pictures and then to the ops, because an op looks its picture up in the map the pictures
 * fill. Small readers check one kind of value each; for an optional key that is absent they return
 * true and leave the field at its default. Reading stops at the first mistake with an error that
 * says where it lies, and the result may then be partly filled.
 */
#include "draw_list.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "film/vector/path_data.h"
#include "film/vector/pixel_paint.h"

namespace sl {
namespace {

struct Reader {
  std::string& error;
  std::string where;

  bool fail(const std::string& what) {
    error = where.empty() ? what : where + ": " + what;
    return false;
  }
};

// Needs an array of exactly n numbers; a null pointer, another kind or another length fails with
// out untouched. A wrong element further in stops the copy midway: [1, "x"] has already set out[0]
// when it fails.
bool readNumbers(const Json* v, double* out, std::size_t n) {
  if (!v || !v->isArray() || v->size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!v->at(i).isNumber()) return false;
    out[i] = v->at(i).number;
  }
  return true;
}

bool readColor(const Json* v, RGBA& out) {
  if (!v) return true;
  if (v->isString()) {
    bool ok = false;
    out = parseColor(v->text, &ok);
    return ok;
  }
  // Alpha starts at 1, so [1, 0, 0] becomes (1, 0, 0, 1). The numbers are taken over without
  // clamping.
  double c[4] = {0, 0, 0, 1};
  if (v->isArray() && v->size() == 3) {
    if (!readNumbers(v, c, 3)) return false;
  } else if (!readNumbers(v, c, 4)) {
    return false;
  }
  out = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])};
  return true;
}

// [a, b, c, d, e, f] or {"translate": [x, y], "rotate": deg, "scale": s or [sx, sy]}
// (scale first, then rotate, then translate).
bool readAffine(const Json* v, Affine& out) {
  if (!v) return true;
  double m[6];
  // The six numbers are tried first. When they fail, m may be half filled, but the object form
  // below doesn't use it.
  if (readNumbers(v, m, 6)) {
    out = {m[0], m[1], m[2], m[3], m[4], m[5]};
    return true;
  }
  if (!v->isObject()) return false;
  // Built apart from out, so a bad key leaves out as it was. Each step multiplies on the left and
  // acts after the ones before: scale 2 with translate [10, 0] takes (1, 0) to (2, 0), then to
  // (12, 0).
  Affine r;
  if (const Json* s = v->find("scale")) {
    double xy[2];
    if (s->isNumber()) {
      r = Affine::scaling(s->number, s->number);
    } else if (readNumbers(s, xy, 2)) {
      r = Affine::scaling(xy[0], xy[1]);
    } else {
      return false;
    }
  }
  if (const Json* a = v->find("rotate")) {
    if (!a->isNumber()) return false;
    r = Affine::rotation(a->number) * r;
  }
  if (const Json* t = v->find("translate")) {
    double xy[2];
    if (!readNumbers(t, xy, 2)) return false;
    r = Affine::translation(xy[0], xy[1]) * r;
  }
  out = r;
  return true;
}

// A missing path is an error here, unlike the optional values. out is set only once the data has
// parsed, so it doesn't hold half a path.
bool readPath(const Json* v, std::shared_ptr<const Path>& out, std::string& error) {
  if (!v || !v->isString()) {
    error = "needs \"path\" data";
    return false;
  }
  auto p = std::make_shared<Path>();
  if (!parsePathData(v->text, *p, &error)) return false;
  out = std::move(p);
  return true;
}

// False means the key is there with another kind of value; an absent key is no mistake and keeps
// out.
bool number(const Json& o, const char* key, double& out) {
  const Json* v = o.find(key);
  if (!v) return true;
  if (!v->isNumber()) return false;
  out = v->number;
  return true;
}

// Goes through a double that starts from the present value, so an absent key keeps the default.
// Integers lose their fraction toward zero: 2.7 is stored as 2.
template <class T>
bool numberAs(const Json& o, const char* key, T& out) {
  double d = static_cast<double>(out);
  if (!number(o, key, d)) return false;
  if constexpr (std::is_integral_v<T>) {
    // A cast from a double outside the integer's range is undefined, so the bounds of a 32-bit int
    // are tested first. Written as a negated test, it turns NaN away too.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
  }
  out = static_cast<T>(d);
  return true;
}

bool boolean(const Json& o, const char* key, bool& out) {
  const Json* v = o.find(key);
  if (!v) return true;
  if (v->kind != JsonKind::Bool) return false;
  out = v->boolean;
  return true;
}

// Fills op key by key, in an order that matters only for the colour, which is read again for a
// picture. On false op is half filled and readDrawList drops it.
bool readOp(const Json& o, const std::map<std::string, std::shared_ptr<const ImageRGBA>>& pictures, DrawOp& op,
            std::string& error) {
  // The comma sets error first and then returns false; the same form serves for the errors below.
  if (!o.isObject()) return error = "an op is an object", false;
  if (!readPath(o.find("path"), op.path, error)) return false;
  if (!readAffine(o.find("xf"), op.xf)) return error = "bad \"xf\"", false;
  if (!boolean(o, "stroke", op.stroke) || !boolean(o, "evenOdd", op.evenOdd) || !boolean(o, "aliased", op.aliased))
    return error = "\"stroke\", \"evenOdd\" and \"aliased\" are true or false", false;
  if (!number(o, "width", op.width) || !number(o, "opacity", op.opacity) || !number(o, "feather", op.feather) ||
      !numberAs(o, "seed", op.seed) || !numberAs(o, "tag", op.tag))
    return error = "\"width\", \"opacity\", \"feather\", \"seed\" and \"tag\" are numbers", false;
  if (const Json* d = o.find("dash")) {
    // The third number stays 0 when only two are given: [6, 3] is 6 on, 3 off, phase 0.
    double v[3] = {0, 0, 0};
    if (!readNumbers(d, v, 2) && !readNumbers(d, v, 3)) return error = "\"dash\" is [on, off] or [on, off, phase]", false;
    op.dashOn = v[0];
    op.dashOff = v[1];
    op.dashPhase = v[2];
  }
  if (!readColor(o.find("color"), op.color) || !readColor(o.find("color2"), op.color2))
    return error = "a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]", false;
  const std::string paint = jsonString(o, "paint", "solid");
  static const std::map<std::string, std::int32_t> kPaints = {
      {"solid", kPaintSolid}, {"linear", kPaintLinear}, {"picture", kPaintPicture}, {"radial", kPaintRadial}};
  const auto pk = kPaints.find(paint);
  if (pk == kPaints.end()) return error = "\"paint\" is solid, linear, radial or picture", false;
  op.paint = pk->second;
  double xy[2];
  if (const Json* f = o.find("from")) {
    if (!readNumbers(f, xy, 2)) return error = "\"from\" is [x, y]", false;
    op.gradFrom = {xy[0], xy[1]};
  }
  if (const Json* t = o.find("to")) {
    if (!readNumbers(t, xy, 2)) return error = "\"to\" is [x, y]", false;
    op.gradTo = {xy[0], xy[1]};
  }
  if (op.paint == kPaintPicture) {
    const auto it = pictures.find(jsonString(o, "picture", ""));
    if (it == pictures.end()) return error = "\"picture\" names none of the list's \"pictures\"", false;
    op.picture = it->second;
    // A picture without "color" gets white instead of DrawOp's default. The colour read above may
    // already have changed the field, so it is reset and read again.
    op.color = {1, 1, 1, 1};
    if (!readColor(o.find("color"), op.color)) return error = "bad \"color\"", false;
  }
  if (const Json* m = o.find("pictureMatrix")) {
    if (!readNumbers(m, op.pictureMatrix, 9)) return error = "\"pictureMatrix\" is nine numbers", false;
    // Records that the matrix came from the list, as the nine numbers alone can't tell that from a
    // default.
    op.pictureMatrixGiven = true;
  }
  const std::string blend = jsonString(o, "blend", "normal");
  if (blend == "normal") {
    op.blend = kBlendOver;
  } else if (blend == "screen") {
    op.blend = kBlendScreen;
  } else if (blend == "multiply") {
    op.blend = kBlendMultiply;
  } else {
    return error = "\"blend\" is normal, screen or multiply", false;
  }
  if (const Json* t = o.find("texture")) {
    if (!t->isObject() || !number(*t, "amount", op.texAmount) || !number(*t, "scale", op.texScale) ||
        !numberAs(*t, "kind", op.texKind))
      return error = "bad \"texture\"", false;
    if (const Json* m = t->find("matrix"); m && !readNumbers(m, op.texMatrix, 9))
      return error = "\"texture\" \"matrix\" is nine numbers", false;
  }
  if (const Json* c = o.find("crease")) {
    if (!c->isObject() || !number(*c, "amount", op.creaseAmount) || !number(*c, "scale", op.creaseScale) ||
        !numberAs(*c, "mode", op.creaseMode))
      return error = "bad \"crease\"", false;
  }
  if (const Json* e = o.find("edge")) {
    // The keys and the fields differ in name: "ink" is stored in edgeB, "grain" in edgeC and
    // "wobble" in edgeD.
    if (!e->isObject() || !numberAs(*e, "amount", op.edgeAmount) || !numberAs(*e, "ink", op.edgeB) ||
        !numberAs(*e, "grain", op.edgeC) || !numberAs(*e, "width", op.edgeWidth) || !numberAs(*e, "wobble", op.edgeD))
      return error = "bad \"edge\"", false;
  }
  if (const Json* p = o.find("pen")) {
    double v[3];
    if (!readNumbers(p, v, 3)) return error = "\"pen\" is [jitter, width wobble, dry brush]", false;
    op.pen = static_cast<float>(v[0]);
    op.penB = static_cast<float>(v[1]);
    op.penC = static_cast<float>(v[2]);
  }
  if (const Json* s = o.find("style")) {
    static const std::map<std::string, std::uint8_t> kStyles = {{"plain", 0}, {"pencil", 1}, {"marker", 2}, {"chalk", 3}};
    // A value that isn't a string is sent to end() and so gets the same error as an unknown name.
    const auto it = s->isString() ? kStyles.find(s->text) : kStyles.end();
    if (it == kStyles.end()) return error = "\"style\" is plain, pencil, marker or chalk", false;
    op.strokeStyle = it->second;
  }
  if (const Json* p = o.find("styleParams")) {
    double v[6];
    if (!readNumbers(p, v, 6)) return error = "\"styleParams\" is six numbers", false;
    for (int i = 0; i < 6; ++i) op.styleParams[i] = static_cast<float>(v[i]);
  }
  if (const Json* c = o.find("clip")) {
    if (!c->isObject()) return error = "\"clip\" is an object", false;
    std::string e;
    // A clip must have a path once it is given, while its "xf" and "evenOdd" may be left out. The
    // path's error goes into e so that "clip: " can be put before it.
    if (!readPath(c->find("path"), op.clipPath, e)) return error = "clip: " + e, false;
    if (!readAffine(c->find("xf"), op.clipXf)) return error = "clip: bad \"xf\"", false;
    if (!boolean(*c, "evenOdd", op.clipEvenOdd)) return error = "clip: bad \"evenOdd\"", false;
  }
  return true;
}

}  // namespace

// The name is joined to the list's folder, so separators, "." and ".." would lead out of it or
// name no file. A NUL would cut the path short where it is handed on as a C string. Names such as
// ".a.png" pass.
bool isPlainPictureName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// Makes two layers of size x size pixels, four bytes each, one after the other: at size 256 that
// is 524288 bytes, with layer 1 from byte 262144. Layer 0 holds the fibre pattern and layer 1 the
// creases, both grey and opaque.
std::shared_ptr<const std::vector<std::uint8_t>> deduvStandIn(int size, int seed) {
  auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size) * size * 8);
  // The seed only shifts where the noise is sampled. The remainder keeps the shift small, and
  // seeds 997 apart, such as 1 and 998, give the same sheet.
  const float s = static_cast<float>(seed % 997) * 3.1f;
  auto put = [&](int layer, int x, int y, float v) {
    // Rounded and clamped before the cast, since creases and noise add up and could pass 0 or 255.
    const std::uint8_t b = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    std::uint8_t* p = &(*buf)[((static_cast<std::size_t>(layer) * size + y) * size + x) * 4];
    p[0] = p[1] = p[2] = b;
    p[3] = 255;
  };
  // Noise periods divide the size so the sheet repeats without a seam.
  auto periodic = [&](float x, float y, float cells) {
    const float k = cells / static_cast<float>(size);
    const float u = x * k, v = y * k;
    const float wu = u / cells, wv = v / cells;
    // Blends the noise with copies of itself moved back by one full width and height. At x = 0 the
    // weight wu is 0 and the result comes from u = s; at x = size, wu is 1 and u - cells + s is s
    // again, so the edges meet.
    const float a = valueNoise(u + s, v), b = valueNoise(u - cells + s, v), c = valueNoise(u + s, v - cells),
                d = valueNoise(u - cells + s, v - cells);
    return (a * (1 - wu) + b * wu) * (1 - wv) + (c * (1 - wu) + d * wu) * wv;
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Three grains at falling weights that add up to 1: at size 256 one noise step spans 2, 8
      // and 32 pixels.
      const float fibre = periodic(fx, fy, size / 2.0f) * 0.5f + periodic(fx, fy, size / 8.0f) * 0.35f +
                          periodic(fx, fy, 8) * 0.15f;
      put(0, x, y, 170 + (fibre - 0.5f) * 70);
      // Creases: a few soft folds, light on one side and dark on the other.
      float crease = 0;
      for (int k = 1; k <= 3; ++k) {
        // Going once across adds k to the phase and once down adds 4 - k, both whole numbers. Only
        // the fraction is used below, so the folds repeat at the edges as well.
        const float phase = (fx * k + fy * (4 - k)) / size + periodic(fx, fy, 4) * 0.08f;
        // d is the distance from the fold's middle, from -0.5 up to 0.5. The bell falls off fast:
        // at d = 1/30 it is exp(-1), adding about 15 of the 40, and at 0.1 almost nothing.
        const float d = phase - std::floor(phase) - 0.5f;
        crease += std::exp(-d * d * 900) * (d > 0 ? 40.0f : -40.0f);
      }
      put(1, x, y, 128 + crease + (periodic(fx, fy, 16) - 0.5f) * 12);
    }
  }
  return buf;
}

bool readDrawList(const Json& doc, const PictureLoader& loadPicture, DrawListFile& out, std::string& error) {
  // Clears what an earlier read left, so a list without some key doesn't inherit it.
  out = DrawListFile{};
  if (!doc.isObject()) return error = "a draw list is an object", false;
  if (!readColor(doc.find("background"), out.list.background)) return error = "bad \"background\"", false;
  if (!readAffine(doc.find("view"), out.view)) return error = "bad \"view\"", false;
  if (const Json* d = doc.find("deduv")) {
    double size = 256, seed = 1;
    // The size and seed limits are negated so that NaN fails them, and both keep the casts to int
    // below in range. An empty object gives size 256 and seed 1.
    if (!d->isObject() || !number(*d, "size", size) || !number(*d, "seed", seed) || !(size >= 8) ||
        !(size <= kDrawListMaxDeduv) || !(std::fabs(seed) < 1e9))
      return error = "\"deduv\" is {\"size\": 8..1024, \"seed\": N}", false;
    out.list.deduvSize = static_cast<int>(size);
    out.list.deduv = deduvStandIn(out.list.deduvSize, static_cast<int>(seed));
  }
  std::map<std::string, std::shared_ptr<const ImageRGBA>> pictures;
  if (const Json* p = doc.find("pictures")) {
    if (!p->isObject() || p->size() > kDrawListMaxPictures)
      return error = "\"pictures\" is an object of at most 64 names and files", false;
    for (const auto& [name, file] : p->members) {
      if (!file.isString() || !isPlainPictureName(file.text))
        return error = "pictures." + name + ": a picture is a file name beside the list", false;
      auto image = std::make_shared<ImageRGBA>();
      std::string e;
      // An empty loader makes any listed picture an error. The picture is stored under its name in
      // the list, not its file name, and ops that use it share one copy.
      if (!loadPicture || !loadPicture(file.text, *image, e)) return error = "pictures." + name + ": " + e, false;
      pictures[name] = std::move(image);
    }
  }
  const Json* ops = doc.find("ops");
  // A list without ops is valid and draws just the background.
  if (!ops) return true;
  if (!ops->isArray()) return error = "\"ops\" is a list", false;
  // Tested before the reserve, so an oversized list doesn't claim memory first.
  if (ops->size() > kDrawListMaxOps) return error = "more than 200000 ops", false;
  out.list.ops.reserve(ops->size());
  for (std::size_t i = 0; i < ops->size(); ++i) {
    DrawOp op;
    std::string e;
    // The index counts from 0, so a third op without a path reads: ops[2]: needs "path" data.
    if (!readOp(ops->at(i), pictures, op, e)) return error = "ops[" + std::to_string(i) + "]: " + e, false;
    out.list.ops.push_back(std::move(op));
  }
  return true;
}

}  // namespace sl
