/*
 * Reads a FROM:TO:STEP range and writes a text table of the camera over it. The range is checked
 * in full first, and the caller's numbers are set only when all of it holds; the report itself
 * checks nothing and needs a step above 0. Each row asks the world afresh for the view, focus,
 * stage and camera place at its time, so rows don't depend on each other.
 */
#include "scene/view_report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scene/camera_view.h"
#include "scene/fields.h"

namespace deduv {
namespace {

bool readSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  // strtod sets errno on a range error but never clears it, so an old error would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "5s" is refused, as are "inf" and "nan".
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  if (std::fabs(v) > kMaxSceneSeconds) return false;
  out = v;
  return true;
}

long timeCount(double from, double to, double step) {
  // A little slack so that 0:20:0.1 ends on 20 despite rounding.
  return static_cast<long>(std::floor((to - from) / step + 1e-9)) + 1;
}

const char* reportTransitionName(int32_t kind) {
  static const char* const names[] = {"move", "curtain", "edge-wipe", "cut", "wipe", "center-punch", "edge-roll",
                                      "fly-through"};
  // The bound belongs to the table above and must grow with it.
  return kind >= 0 && kind <= 7 ? names[kind] : "transition";
}

// Names go on one line: control letters would break it.
std::string quotedLine(const std::string& s) { return "\"" + oneLineText(s) + "\""; }

}  // namespace

bool parseViewTimes(const std::string& text, double& from, double& to, double& step, std::string& error) {
  const std::size_t a = text.find(':');
  // Without a first colon b is "not found" as well, and the next test refuses both cases.
  const std::size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos || text.find(':', b + 1) != std::string::npos) {
    error = "times should be FROM:TO:STEP in seconds, like 0:20:0.5";
    return false;
  }
  double f = 0, t = 0, s = 0;
  if (!readSeconds(text.substr(0, a), f) || !readSeconds(text.substr(a + 1, b - a - 1), t) ||
      !readSeconds(text.substr(b + 1), s)) {
    error = "times should be three numbers of seconds, FROM:TO:STEP, like 0:20:0.5";
    return false;
  }
  if (f < 0) {
    error = "the times are from 0 on";
    return false;
  }
  if (!(s > 0)) {
    error = "the step should be more than 0 seconds";
    return false;
  }
  // Equal times are fine and give a single row.
  if (t < f) {
    error = "the last time should not come before the first";
    return false;
  }
  // Equality is refused too, since the number of times is one more than the number of steps.
  if ((t - f) / s >= static_cast<double>(kMaxViewTimes)) {
    error = "that is more than " + std::to_string(kMaxViewTimes) + " times; use a larger step";
    return false;
  }
  from = f;
  to = t;
  step = s;
  return true;
}

std::string cameraViewReport(const World& w, double from, double to, double step) {
  char line[512];
  // The column widths here must match those of the rows below.
  std::snprintf(line, sizeof line, "%-8s %8s %8s %8s %8s %8s  %-7s %s\n", "time", "x", "y", "zoom", "angle", "focus",
                "stage", "camera");
  std::string out = line;
  const long count = timeCount(from, to, step);
  for (long i = 0; i < count; ++i) {
    // Each time from its index, so the steps don't add up rounding.
    const double t = from + static_cast<double>(i) * step;
    const CameraView v = cameraViewAt16x9(w, t);
    const double focus = focusAt(w, t);

    std::string stage = "-";
    if (const World* s = w.stageAt(t)) {
      if (s == &w) {
        stage = "own";
      } else {
        // A stage is known by its address; one without a name shows its number.
        for (std::size_t k = 0; k < w.subWorlds.size(); ++k)
          if (w.subWorlds[k].get() == s) stage = k < w.stageNames.size() ? oneLineText(w.stageNames[k]) : std::to_string(k);
      }
    }

    std::string where = "-";
    const CameraPlace place = cameraPlaceAt(w, t);
    if (place.stop >= 0) {
      const CameraStop& s = w.stops[static_cast<std::size_t>(place.stop)];
      char pct[32];
      // The clamp also turns a progress that is not a number into 0%.
      std::snprintf(pct, sizeof pct, " %.0f%%", std::fmin(std::fmax(place.progress, 0.0), 1.0) * 100.0);
      if (!place.moving) {
        where = "hold " + quotedLine(s.name) + pct;
      } else {
        // While moving, place.stop is the stop ahead, so the one being left comes just before it.
        const CameraStop& p = w.stops[static_cast<std::size_t>(place.stop - 1)];
        where = "move " + quotedLine(p.name) + " -> " + quotedLine(s.name) + pct;
        if (s.transition != 0) where += std::string(" (") + reportTransitionName(s.transition) + ", view held)";
      }
    }
    std::snprintf(line, sizeof line, "%-8.3f %8.3f %8.3f %8.3f %8.2f %8.3f  %-7s %s\n", t, v.x, v.y, v.zoom,
                  v.angle, focus, stage.c_str(), where.c_str());
    out += line;
  }
  return out;
}

}  // namespace deduv
