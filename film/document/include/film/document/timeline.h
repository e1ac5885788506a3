#pragma once
// A film's timeline and working model: actions (what a layer does from a
// moment on), shots (what the camera frames), links between layers and flows
// of marks along them.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "film/document/json.h"
#include "film/document/time_ref.h"
#include "film/vector/geometry.h"

namespace sl {

struct Action {
  TimeRef on;                      // required; "offset" adds to it
  std::string verb;                // "do", canonical (canonicalVerb)
  std::string target;              // layer id (with a part), link or flow
  std::string how;
  std::string toText;              // "to" as a text; a "set"'s dial; a flow's "how"
  std::string text;
  double forSeconds = -1;          // -1: not given
  double toNumber = 0;
  bool toIsNumber = false;
  bool hasPoint = false;
  bool pour = false;               // "do" was "pour" or "pour into"
  double pointX = 0, pointY = 0;
  std::vector<std::string> route;  // "along": link ids to travel along, or a flow's links
  bool feet = false;               // the point came from "feet"
  std::vector<V2> path;
  std::string with;
  std::string side;
  std::map<std::string, double> bones;  // "bones" and "pose" (a pair as name.0, name.1)
  std::string by;
  int slot = -1;                   // from 0; the file counts from 1
  bool trail = false;
  std::string where;
  double amount = -1;              // -1: not given
  int count = 1;                   // at least 1
  double arc = 0;
  std::string flow;
  bool hasSpan = false;             // a recolor's "along": [from, to]
  double spanStart = 0, spanEnd = 1;
  Json toValue;
  int index = 0;                   // position in "actions"; -1 - n for label item n
  double start = 0;                // resolved seconds
  TimeRef until;
};

struct Shot {
  TimeRef on;                      // required; "offset" adds to it
  std::vector<std::string> subject;
  double fill = 0.6;               // share of the frame
  std::string at = "center";       // an anchor name, or "xy"
  double atX = 0.5, atY = 0.5;
  std::string motive;
  bool cut = false;
  bool hold = false;
  std::string enter;               // "cut" and "move" stored empty
  std::string through;
  double enterFor = -1;
  std::vector<V2> travelPoints;
  std::string travelText;
  std::string setup;
  std::string changed;
  bool follow = false;
  std::string ride;
  double forSeconds = -1;          // -1: not given
  bool areaGiven = false;
  double areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
  bool yawGiven = false;
  bool pitchGiven = false;
  bool wide = false;               // "lens": "wide"
  double yaw = 0, pitch = 0;       // degrees
  int index = 0;
  double start = 0;                // resolved seconds
  double focus = -2;               // 0..1; -1 off; -2 not given
  std::string focusOn;
};

struct Link {
  std::string id;
  std::string from, to;            // layer, layer.port, or "@x,y"
  std::string kind = "arrow";
  std::string carries;
  std::string route = "curve";
  std::string role;
  double bend = 0.2;
  double width = -1;               // -1: not given
  std::vector<V2> via;
  bool over = false;
  bool keep = false;
  int index = 0;
  double endWidth = -1;
  std::string wall;
  std::string blendTo;
  double blendAlongA = 0.4, blendAlongB = 0.6;  // shares of the length
  std::string blendWall;
  std::string blendCarriesFrom, blendCarriesTo;
  std::vector<double> valves;
  std::string line;
};

struct Flow {
  std::string id;
  std::string marks = "dots";      // the builder gives the kit's marks
  std::string role;
  std::vector<std::string> along;  // link ids
  double speed = 220;              // units per second
  double spacing = 90;
  double size = 22;
  bool over = false;
  std::vector<std::string> colors;
  TimeRef start;
  TimeRef stop;
  std::vector<TimeRef> reverse;
  int index = 0;
  std::string marksDrawing;
  int lanes = 1;                   // at least 1
  double tumble = 0;
  bool spread = false;
  std::string room;
  std::string face;
  int count = 0;
};

// The verb an action's "do" stands for: "walk to" is "walk", "point at"
// "point", "pour into" "use" and so on; any other verb as it is.
std::string canonicalVerb(std::string_view verb);

// The keys each kind of entry accepts; any other key is warned about.
const std::set<std::string>& actionKeys();
const std::set<std::string>& shotKeys();
const std::set<std::string>& linkKeys();
const std::set<std::string>& flowKeys();

}  // namespace sl
