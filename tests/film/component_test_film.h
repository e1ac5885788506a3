/*
 * Sets up a small palette world, runs one component through sl::drawComponent and hands back the
 * recorded ops, with helpers to measure and compare them. JSON text goes through dials, which
 * parses it and fills in absent defaults, and then to Drawn::draw, which passes its params on
 * unchanged, so dials has to come first when a test relies on defaults. The ops live in the Drawn
 * object, and its next draw replaces them.
 */
#pragma once
// A small film and canvas for drawing one component in tests of the later
// component painters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/draw_list.h"
#include "film/frames/role_color.h"

namespace comptest {

inline sl::Json parse(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error;
  return j;
}

// A component's dials as the film reader leaves them: the given ones, then
// every documented default.
inline sl::Json dials(const std::string& name, const std::string& given = "{}") {
  sl::Json p = parse(given);
  // A name the registry doesn't know adds no defaults, and a given dial wins because only absent
  // ones are set.
  if (const sl::ComponentInfo* info = sl::findComponent(name))
    for (const sl::ComponentParam& d : info->params)
      if (!p.find(d.name)) p.set(d.name, d.defaultValue);
  return p;
}

inline sl::World paletteFilm() {
  sl::World w;
  w.kit.roles["neutral"] = {{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.7f, 0.7f, 0.7f, 1}};
  w.kit.roles["water"] = {{0.2f, 0.4f, 0.8f, 1}, {0.1f, 0.2f, 0.6f, 1}, {0.6f, 0.7f, 0.9f, 1}};
  w.kit.roles["wood"] = {{0.6f, 0.4f, 0.2f, 1}, {0.4f, 0.25f, 0.1f, 1}, {0.8f, 0.6f, 0.4f, 1}};
  w.kit.roles["skin"] = {{0.9f, 0.75f, 0.6f, 1}, {0.7f, 0.55f, 0.45f, 1}, {1, 0.9f, 0.8f, 1}};
  w.kit.roles["cold"] = {{0.2f, 0.3f, 0.9f, 1}, {0.1f, 0.2f, 0.7f, 1}, {0.5f, 0.6f, 1, 1}};
  w.kit.roles["warm"] = {{0.9f, 0.5f, 0.2f, 1}, {0.7f, 0.3f, 0.1f, 1}, {1, 0.7f, 0.5f, 1}};
  w.kit.ink = {0.05f, 0.05f, 0.1f, 1};
  w.kit.accent = {0.9f, 0.3f, 0.1f, 1};
  w.kit.lineColor = {0, 0, 0, 1};
  return w;
}

// One component drawn into a fresh list with an identity transform.
struct Drawn {
  sl::World film = paletteFilm();
  sl::DrawList list;
  sl::ComponentCanvas canvas() {
    // The colour function holds a reference to film, so a canvas must not outlive its Drawn.
    const sl::World& f = film;
    return {film, list, 3, 1, sl::Affine(), [&f](const std::string& role, const std::string& part) {
              return sl::resolveRoleColor(f, role.empty() ? "neutral" : role, part, false);
            }};
  }
  const std::vector<sl::DrawOp>& draw(const std::string& name, const sl::Json& params, double t = 0) {
    // Without this a second draw would return the first one's ops too.
    list.ops.clear();
    sl::drawComponent(name, params, t, canvas());
    return list.ops;
  }
};

// Middle of the bounds in path units, without op.xf; the op must have a path.
inline sl::V2 centreOf(const sl::DrawOp& op) {
  const sl::PathBounds b = op.path->bounds();
  return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
}

inline bool sameOps(const std::vector<sl::DrawOp>& a, const std::vector<sl::DrawOp>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const sl::DrawOp &x = a[i], &y = b[i];
    // Comparing the two null tests lets the lines below check x.path alone before they read
    // y.path.
    if (x.stroke != y.stroke || x.opacity != y.opacity || x.width != y.width || x.color.r != y.color.r ||
        x.color.g != y.color.g || x.color.b != y.color.b || !x.path != !y.path || x.xf.a != y.xf.a ||
        x.xf.b != y.xf.b || x.xf.c != y.xf.c || x.xf.d != y.xf.d || x.xf.e != y.xf.e || x.xf.f != y.xf.f)
      return false;
    // Equal point counts keep index k valid in both paths.
    if (x.path && (x.path->points.size() != y.path->points.size() || x.path->verbs != y.path->verbs)) return false;
    if (x.path)
      for (std::size_t k = 0; k < x.path->points.size(); ++k)
        if (x.path->points[k].x != y.path->points[k].x || x.path->points[k].y != y.path->points[k].y) return false;
  }
  return true;
}

}  // namespace comptest
