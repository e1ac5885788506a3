#pragma once
// What the drawing tests share: a scene of the given pieces, its messages as
// text, and a stroke as text.
#include <cstdio>
#include <memory>
#include <string>

#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace drawingtest {

// A scene of these pieces (a JSON list), with more top-level members when given.
inline std::shared_ptr<deduv::World> scene(const std::string& pieces, const std::string& more = "") {
  return deduv::parseWorld(
      "{\"format\": \"velloraworld/0\", \"pieces\": " + pieces + (more.empty() ? "" : ", " + more) + "}",
      "/nowhere/world.json");
}

inline std::string problems(const deduv::World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  for (const auto& e : w.warnings) out += "warning: " + e + "\n";
  return out;
}

// The reader's messages without the camera's framing warnings (small test
// drawings leave the frame nearly empty or are never framed whole).
inline std::string readerProblems(const deduv::World& w) {
  std::string out;
  const std::string all = problems(w);
  for (std::size_t from = 0; from < all.size();) {
    const std::size_t end = all.find('\n', from);
    const std::string one = all.substr(from, end - from + 1);
    if (one.rfind("warning: camera: ", 0) != 0) out += one;
    from = end + 1;
  }
  return out;
}

// The stroke as "x,y x,y ..." rounded to 4 decimals.
inline std::string pointsText(const deduv::DrawingLine& line) {
  std::string out;
  char buf[64];
  for (const deduv::DrawingPoint& p : line) {
    std::snprintf(buf, sizeof buf, "%s%.4g,%.4g", out.empty() ? "" : " ", p[0] + 0.0, p[1] + 0.0);
    out += buf;
  }
  return out;
}

}  // namespace drawingtest
