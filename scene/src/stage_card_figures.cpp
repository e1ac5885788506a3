// Figure cards: whom a "turn" faces on the stage, and the march that a
// figure's walks make across the card's surface. Both rewrite the figure's
// actions, so that its pose follows the card.
#include <algorithm>
#include <cmath>

#include "scene/card_pose.h"
#include "scene/fields.h"
#include "stage_read_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Turns each named "turn" towards the first other card whose name or piece matches, ignoring case,
// and whose "at" starts with a number.
void faceCards(World& w, Figure& figure, const JsonValue& cards, const std::string& path, const StageCard& card) {
  for (FigureAction& a : figure.actions) {
    if (a.verb != "turn" || a.toName.empty()) continue;
    const std::string target = lowerCase(a.toName);
    bool decided = false;
    for (const JsonValue& e : cards.items) {
      const std::string* name = textOf(e, "name");
      const std::string* piece = textOf(e, "piece");
      const bool matches = (name && lowerCase(*name) == target) || (piece && lowerCase(*piece) == target);
      if (!matches) continue;
      const JsonValue* at = e.find("at");
      if (!at || at->kind != JsonList || at->items.empty() || at->items[0].kind != JsonNumber) continue;
      if (name && *name == card.name) continue;
      // A card at 0.5 facing one at 0.2 gets -1; at equal places it gets 1.
      a.turnDirection = card.at[0] > at->items[0].number ? -1 : 1;
      decided = true;
      break;
    }
    if (!decided) addError(w, path + ": turn", "there's no card called " + stageQuoted(a.toName) + " to face");
  }
}

// Chains the figure's walks into one march for the card, unless a path is already written.
void marchFromWalks(Figure& figure, StageCard& card) {
  if (!card.marchPath.empty()) return;
  // A walk starts where the card is drawn.
  std::vector<StagePair> points{heldCardSpot(card.at)};
  std::vector<double> times{0};
  std::vector<FigureAction*> walks;
  const double height = 2 * card.boundsHalfHeight * card.scale;
  for (FigureAction& a : figure.actions) {
    if ((a.verb != "walk" && a.verb != "run" && a.verb != "march") || !a.hasTo) continue;
    // Speed is in card heights a second: a card 0.5 high walks 0.35 units a second, so 0.7 units
    // take 2 seconds.
    const double speed = height * (a.speed > 0 ? a.speed : a.verb == "run" ? 1.4 : 0.7);
    const StagePair from = points.back(), to{a.toX, a.toY};
    double arrival = 0;
    // A written end time after the start wins over the speed.
    if (a.hasUntil && a.until > a.at) {
      arrival = a.until;
    } else {
      const double distance = std::hypot(to[0] - from[0], to[1] - from[1]);
      arrival = a.at + std::max(0.4, distance / (speed > 1e-6 ? speed : 1e-6));
    }
    // Two points a walk: the old spot again at the start time, so the card waits there, then the
    // new spot on arrival. Points and times must stay equally long.
    points.push_back(from);
    points.push_back(to);
    times.push_back(a.at);
    times.push_back(arrival);
    walks.push_back(&a);
  }
  if (points.size() < 2) return;
  card.marchPath = std::move(points);
  card.marchStart = times[1];
  card.marchEnd = times.back();
  // With the opening entry at 0, walk k arrives at times[2k + 2]. The legs then stop with the
  // card; this has to come before times is moved away.
  for (std::size_t k = 0; k < walks.size(); ++k) walks[k]->until = times[2 * k + 2];
  card.marchTimes = std::move(times);
}

}  // namespace

// Needs the card's place, scale and bounds to be read already.
void readFigureCardSteps(World& w, World& target, const JsonValue& cards, const std::string& path, StageCard& card) {
  if (card.figure < 0 || std::size_t(card.figure) >= target.figures.size()) return;
  Figure& figure = target.figures[std::size_t(card.figure)];
  faceCards(w, figure, cards, path, card);
  marchFromWalks(figure, card);
}

}  // namespace deduv
