/*
 * Works out when a shot ends and when the camera move into it starts and lands. An index outside
 * the film gives a default window, and a cut has no move.
 */
#include "film/frames/shot_window.h"

#include <algorithm>

#include "film/frames/film_camera.h"

namespace sl {

ShotWindow shotWindow(const World& film, int index) {
  ShotWindow w;
  if (index < 0 || std::size_t(index) >= film.shots.size()) return w;
  const std::size_t i = std::size_t(index);
  const Shot& shot = film.shots[i];
  const bool last = i + 1 >= film.shots.size();
  const double start = shot.start;
  w.end = last ? film.duration : film.shots[i + 1].start;
  w.cut = i == 0 || shot.cut;
  w.moveStart = w.moveEnd = start;
  const double next = last ? film.duration + 10 : film.shots[i + 1].start;
  Shot plain = shot;
  // moveLength is measured as if the shot set no duration of its own.
  plain.forSeconds = -1;
  w.moveLength = cameraMoveAmount(film, plain, std::max(next - start, 0.05));
  if (w.cut) return w;
  double arrive;
  if (film.usesPerspective() && film.kit.arriveOnWord && shot.enter.empty()) {
    // The camera leaves early so that it lands on the shot's first word.
    const double lead = std::min({cameraMoveAmount(film, shot, next - start) - 0.1, 0.9,
                                  (start - film.shots[i - 1].start) / 2});
    // With the start at 10, the previous shot at 9 and a move of 1.2, the lead is 0.5: the camera
    // leaves at 9.5 and lands at 10.1.
    w.moveStart = start - std::max(lead, 0.0);
    arrive = std::max(start - w.moveStart + 0.1, 0.6) + w.moveStart;
  } else {
    arrive = start + cameraMoveAmount(film, shot, next - start);
  }
  w.moveEnd = std::min(arrive, std::max(w.end - 0.001, w.moveStart));
  return w;
}

}  // namespace sl
