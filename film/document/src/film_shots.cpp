// The film's "shots": what the camera frames from each moment, how the shot
// is entered and why the camera moves. Each entry becomes one shot whatever
// its problems; start times and set-up names are settled after the read.
#include <algorithm>
#include <set>
#include <string>

#include "film/document/drawing_look.h"
#include "film/document/film_small.h"
#include "film/document/reader_checks.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

// Checked after readEnter has emptied "move" and "cut", so those two are missing here although a
// film may write them.
const std::set<std::string>& shotEnters() {
  static const std::set<std::string> enters = {"push", "whip", "iris", "fade", "zoom-through", "page-turn"};
  return enters;
}

const std::set<std::string>& shotAnchors() {
  static const std::set<std::string> anchors = {
      "center",      "left",        "right",       "top",        "bottom",     "left-third", "right-third",
      "upper-third", "lower-third", "upper-left",  "upper-right", "lower-left", "lower-right", "xy"};
  return anchors;
}

const std::set<std::string>& shotMotives() {
  static const std::set<std::string> motives = {"establish", "reveal", "follow", "connect", "focus", "payoff"};
  return motives;
}

// "move" and "cut" are the plain ways in and are stored empty; the cutting
// transitions also mark the shot as a cut.
void readEnter(FilmRead& read, const Json& o, Shot& s, const std::string& where) {
  // The order counts: the plain names are emptied first, then the rest is looked up, then
  // "page-turn" is settled by the kind of film. An unknown name is an error but stays in s.enter.
  const World& f = read.film;
  s.enter = jsonString(o, "enter", "");
  s.through = jsonString(o, "through", "");
  s.enterFor = jsonNumber(o, "enterFor", -1);
  s.follow = jsonBool(o, "follow", false);
  if (s.enter == "move") {
    s.enter.clear();
  } else if (s.enter == "cut") {
    s.enter.clear();
    s.cut = true;
  } else if (s.enter == "iris" || s.enter == "fade" || s.enter == "zoom-through") {
    // These keep their name as well as the cut mark. "push" and "whip" get no cut here, and
    // "page-turn" is decided further down.
    s.cut = true;
  }
  if (!s.enter.empty() && !shotEnters().count(s.enter))
    read.error(where + ": enter \"" + s.enter +
               "\" (use cut, move, push, whip, iris, fade, zoom-through or page-turn)");
  // A page turn needs pages: a pop-up book, or a flat film drawn on paper.
  if (s.enter == "page-turn" && !f.book) {
    // A film with a book skips this block and keeps "page-turn" without a cut mark. A flat drawn
    // film keeps it and cuts; any other film falls back to a push, with a warning rather than an
    // error.
    if (f.kit.drawing.on && !f.usesPerspective()) {
      s.cut = true;
    } else {
      read.warn(where + ": \"page-turn\" needs a kit with pages (a pop-up book or a drawing look): a push is used "
                        "instead");
      s.enter = "push";
    }
  }
  // refHead drops what follows the first "." or "/", so "house.door" passes when "house" is a
  // layer.
  if (!s.through.empty() && !f.layerIndex.count(refHead(s.through)))
    read.error(where + ": through \"" + s.through + "\" isn't a layer");
}

// Subject and area may both be given, but one of them must be. Needs the layers and links read
// first, since subjects are looked up in their indexes.
void readFraming(FilmRead& read, const Json& o, Shot& s, const std::string& where) {
  const World& f = read.film;
  // A single name becomes a list of one. List items that aren't text are skipped, so [3] leaves
  // the subject empty and, without an area, ends in the error below.
  if (const Json* subject = o.find("subject")) {
    if (subject->isString()) {
      s.subject.push_back(subject->text);
    } else if (subject->isArray()) {
      for (const Json& item : subject->items)
        if (item.isString()) s.subject.push_back(item.text);
    }
  }
  if (const Json* area = o.find("area")) {
    if (area->isArray() && area->size() == 4) {
      // An element that isn't a number counts as 0 rather than failing the whole area.
      const auto n = [&](std::size_t i) { return area->at(i).isNumber() ? area->at(i).number : 0.0; };
      s.areaGiven = true;
      s.areaLeft = n(0);
      s.areaTop = n(1);
      // The file gives a width and a height but the shot stores edges: [100, 50, 400, 300] becomes
      // left 100, top 50, right 500, bottom 350.
      s.areaRight = n(0) + n(2);
      s.areaBottom = n(1) + n(3);
    } else {
      read.error(where + ": \"area\" must be [x, y, w, h] (stage units)");
    }
  }
  // An area of the wrong form leaves areaGiven unset, so without a subject the shot gets this
  // error on top of the one above.
  if (s.subject.empty() && !s.areaGiven)
    read.error(where + ": needs a \"subject\" (a layer id, or a list of them) or an \"area\": [x, y, w, h]");
  for (const std::string& name : s.subject) {
    // These three words pass without being the id of a layer or link.
    if (name == "all" || name == "book" || name == "set") continue;
    // A layer may be named with a part after it, a link must match in full.
    if (f.layerIndex.count(refHead(name)) || f.linkIndex.count(name)) continue;
    read.error(where + ": subject \"" + name + "\" isn't a layer or link");
  }
  // A fill outside the range is warned about and kept as written, not clamped.
  s.fill = jsonNumber(o, "fill", 0.6);
  if (s.fill < 0.05 || s.fill > 1.2)
    read.warn(where + ": fill " + formatJsonNumber(s.fill) + " (a share of the frame: 0.05..1.2)");
  if (const Json* at = o.find("at")) {
    if (at->isString()) {
      s.at = at->text;
      if (!shotAnchors().count(s.at))
        read.error(where + ": \"at\" \"" + s.at +
                   "\" (use center, left-third, right-third, upper-third, lower-third, left, right, top, bottom, "
                   "upper-left... or [x, y] as shares of the frame)");
    } else if (jsonXY(at, s.atX, s.atY)) {
      // Marks that the place is in atX and atY instead of being a named anchor.
      s.at = "xy";
    }
  }
}

void readFocus(const Json* focus, Shot& s) {
  if (!focus) return;
  if (focus->isNumber()) {
    s.focus = std::clamp(focus->number, 0.0, 1.0);
  } else if (focus->kind == JsonKind::Bool) {
    s.focus = focus->boolean ? 0.35 : -1;
  } else if (focus->isString()) {
    if (focus->text == "off") {
      s.focus = -1;
    } else {
      s.focusOn = focus->text;
      s.focus = 0.35;
    }
  } else if (focus->isObject()) {
    s.focusOn = jsonString(*focus, "on", "");
    const Json* strength = focus->find("strength");
    s.focus = strength && strength->isNumber() ? std::clamp(strength->number, 0.0, 1.0) : 0.35;
    // Comes last so that "off" beats a strength: {"on": "off", "strength": 0.8} ends at -1.
    if (s.focusOn == "off") s.focus = -1;
  }
}

// Adds one shot for each entry, even after errors, so a shot's index matches its place in the file
// and the "shots[i]" of the messages.
void readShot(FilmRead& read, const Json& entry, std::size_t i) {
  static const Json kEmpty = Json::object();
  World& f = read.film;
  // An entry that isn't an object is read as an empty one: it still makes a shot, and the missing
  // subject is reported as usual.
  const Json& o = entry.isObject() ? entry : kEmpty;
  const std::string where = "shots[" + std::to_string(i) + "]";
  Shot s;
  warnUnknownKeys(o, shotKeys(), where, f.warnings);
  s.changed = jsonString(o, "changed", "");
  s.setup = jsonString(o, "setup", "");
  if (const Json* travel = o.find("travel")) {
    if (travel->isString()) {
      s.travelText = travel->text;
    } else if (travel->isArray()) {
      for (const Json& point : travel->items) {
        V2 p;
        // Points that don't read as a pair are left out and the others keep their order.
        if (jsonXY(&point, p.x, p.y)) s.travelPoints.push_back(p);
      }
    }
  }
  readEnter(read, o, s, where);
  if (jsonHas(o, "yaw")) {
    // Tells a yaw written as 0 from no yaw at all; pitchGiven does the same for the pitch.
    s.yawGiven = true;
    s.yaw = jsonNumber(o, "yaw", 0);
  }
  if (const Json* lens = o.find("lens"); lens && lens->isString() && lens->text == "wide") s.wide = true;
  if (jsonHas(o, "pitch")) {
    s.pitchGiven = true;
    s.pitch = jsonNumber(o, "pitch", 0);
  }
  readWordTime(o, "on", s.on, where, f.errors, false);
  // Added to the offset already in s.on, so this has to stay after readWordTime.
  if (const Json* offset = o.find("offset"); offset && offset->isNumber())
    s.on.offset = addSeconds(s.on.offset, offset->number);
  readFraming(read, o, s, where);
  s.motive = jsonString(o, "motive", "");
  if (s.motive.empty())
    read.warn(where + ": no \"motive\" (establish, reveal, follow, connect, focus or payoff): every move needs a "
                      "reason");
  else if (!shotMotives().count(s.motive))
    read.error(where + ": motive \"" + s.motive + "\" (use establish, reveal, follow, connect, focus or payoff)");
  // Can set the mark but not clear it: "cut": false doesn't undo a cut that readEnter made.
  if (jsonBool(o, "cut", false)) s.cut = true;
  s.hold = jsonBool(o, "hold", false);
  s.ride = jsonString(o, "ride", "");
  s.forSeconds = jsonNumber(o, "for", -1);
  readFocus(o.find("focus"), s);
  // The whole name must match a flow or link, with no part after it, so the model has to be read
  // before the shots.
  if (!s.ride.empty() && !f.flowIndex.count(s.ride) && !f.linkIndex.count(s.ride))
    read.error(where + ": ride \"" + s.ride + "\" isn't a flow or link");
  // Riding along makes sense when the camera follows what travels.
  if (!s.ride.empty() && !s.motive.empty() && s.motive != "follow" && s.motive != "connect")
    read.warn(where + ": rides along \"" + s.ride + "\" on " + (s.motive[0] == 'e' ? "an " : "a ") + s.motive +
              " shot: ride only on follow shots (or connect shots that travel the flow); take \"ride\" off, or make "
              "the shot a follow");
  s.index = int(i);
  f.shots.push_back(std::move(s));
}

}  // namespace

// Null, or a value that isn't an array, adds no shots and ends in the warning.
void readFilmShots(FilmRead& read, const Json* shots) {
  if (shots && shots->isArray())
    for (std::size_t i = 0; i < shots->size(); ++i) readShot(read, shots->at(i), i);
  if (read.film.shots.empty()) read.film.warnings.emplace_back("no shots: the camera shows the whole stage");
}

}  // namespace sl
