/*
 * Composes a handful of a film's frames into draw lists and reports what would keep them from
 * being drawn. probeTimes picks the times; probeFilmFrames composes each, asks first for a shape
 * problem and then for a budget problem, and turns running out of memory into a problem text too.
 * Equal texts merge into one entry with a count. A film that has errors is not composed and gives
 * an empty result.
 */
#include "frame_probe.h"

#include <algorithm>
#include <new>

#include "command_line.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/frames/left_out.h"
#include "film/vector/tile_frame.h"

namespace sl {

namespace {

// Frames looked at: the start, each shot's, and the film's eighths, at most
// this many in all.
constexpr std::size_t kProbeFrames = 16;

std::vector<double> probeTimes(const World& film) {
  std::vector<double> times{0};
  const double end = std::max(film.duration, 0.0);
  for (const Shot& s : film.shots)
    if (s.start > 0 && s.start < end) times.push_back(s.start);
  // A film of 8 s adds 1 to 7 s. With a duration of zero these are all 0 and merge with the start
  // below.
  for (int k = 1; k < 8; ++k) times.push_back(end * k / 8);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.size() <= kProbeFrames) return times;
  // Spread over the film: every shot cannot be looked at.
  std::vector<double> some;
  // With more than 16 times the step is above one, so no index comes twice: 40 times give 0, 2, 5,
  // 7 and so on up to 37.
  for (std::size_t i = 0; i < kProbeFrames; ++i) some.push_back(times[i * times.size() / kProbeFrames]);
  return some;
}

}  // namespace

FrameProbe probeFilmFrames(const World& film, const FilmLook* look) {
  if (!film.errors.empty()) return {};
  std::vector<std::string> held;
  const int width = std::clamp(film.width, 1, kMaxFrameSide), height = std::clamp(film.height, 1, kMaxFrameSide);
  const std::vector<double> times = probeTimes(film);
  // Each problem once, at the first frame that has it.
  std::vector<std::pair<double, std::string>> found;
  std::vector<int> alsoAt;
  for (const double t : times) {
    std::string problem;
    try {
      DrawList list;
      renderFilmFrame(film, t, width, height, look, list);
      problem = frameOpsProblem(list);
      // The budgets are tallied only when frameOpsProblem found nothing, so a frame gives one
      // problem at most.
      if (problem.empty())
        problem = frameBudgetProblem(tallyFrameBudgets(list.ops, list.view, width, height),
                                     [&](std::int32_t tag) { return leftOutLayerName(film, list, width, height, tag); });
      // Gathered from refused frames too.
      for (const HeldNumber& h : list.held) {
        std::string text = heldNumberText(h);
        if (std::find(held.begin(), held.end(), text) == held.end()) held.push_back(std::move(text));
      }
    } catch (const std::bad_alloc&) {
      problem = frameMemoryText(filmShownAt(film, filmTimeAt(film, t, look)), width, height);
    }
    if (problem.empty()) continue;
    const auto same = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.second == problem; });
    if (same != found.end()) {
      ++alsoAt[std::size_t(same - found.begin())];
    } else {
      found.emplace_back(t, std::move(problem));
      alsoAt.push_back(0);
    }
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string at = "frame at " + formatJsonNumber(found[i].first) + " s";
    if (alsoAt[i] > 0)
      at += " (and " + std::to_string(alsoAt[i]) + " more of the " + std::to_string(times.size()) + " looked at)";
    out.push_back(at + ": " + found[i].second);
  }
  return {std::move(out), std::move(held)};
}

}  // namespace sl
