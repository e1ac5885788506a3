// The fifteen built-in components, their boxes and every documented dial, in
// documentation order. Defaults are written as JSON so that lists and objects
// keep their members in the written order.
#include "component_tables.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace sl {

namespace {

// The box size given here is what componentBox falls back on when a layer names no "w" or "h".
// Each block repeats the same two numbers as the defaults of its "w" and "h" dials (900 and 560
// for the chart), so change both places together.
ComponentInfo entry(const char* name, const char* description, double width, double height) {
  ComponentInfo e;
  e.name = name;
  e.description = description;
  e.boxWidth = width;
  e.boxHeight = height;
  return e;
}

// Appends one dial to e, so the order of the calls is the order of the list.
// componentParamsInRange reads lo and hi just for dials of type "number"; on text, list, flag and
// choice dials they are filler. That guard doesn't check choices either, so a word outside the
// list passes through it unchanged.
void add(ComponentInfo& e, const char* name, const char* type, const char* help, const char* defaultJson, double lo,
         double hi, std::initializer_list<const char*> choices = {}) {
  ComponentParam p;
  p.name = name;
  p.type = type;
  p.help = help;
  p.min = lo;
  p.max = hi;
  std::string error;
  // The error text is a local that nothing reads, so a new default has to be valid JSON from the
  // start. A text default needs its own quotes inside the raw string: R"("neutral")", not
  // R"(neutral)".
  parseJson(defaultJson, p.defaultValue, error);  // literals of this file; they always read
  // Empties the source that came with the parsed value before the dial goes into a catalogue that
  // lives as long as the process.
  p.defaultValue.source.reset();
  for (const char* c : choices) p.choices.emplace_back(c);
  e.params.push_back(std::move(p));
}

}  // namespace

// Builds the whole catalogue afresh on each call; componentCatalog calls it once and keeps the
// result. Each block fills e from entry(), adds its dials and moves e into the list. The move
// leaves e unspecified, so the next block must begin by assigning a new entry before any add.
std::vector<ComponentInfo> buildComponentTables() {
  std::vector<ComponentInfo> c;
  // One slot per block below, which saves the vector from moving finished entries as it grows. It
  // is a capacity and not a limit: a sixteenth block would still work, at the cost of one
  // reallocation.
  c.reserve(15);
  ComponentInfo e;
  e = entry("chart",
            "bars that grow, each with a value and a label; one can be highlighted",
            900, 560);
  // The 0 and 1 here don't bound the bar values: the dial is a list, so the range guard skips it
  // and the default 3 stands.
  add(e, "values", "list", "the numbers (one per bar)",
      R"([3, 1])", 0, 1);
  add(e, "labels", "list", "a label under each bar",
      R"(["A", "B"])", 0, 1);
  add(e, "unit", "text", "after each value (\"x\", \" kWh\", \"%\")",
      R"("")", 0, 1);
  // Zero is a signal and not a height: with the default values 3 and 1 the axis top is then 3. The
  // lower bound of 0 keeps negative tops out.
  add(e, "max", "number", "the axis top (0 = the biggest value)",
      R"(0)", 0, 1e9);
  // The default is the finished state, so a chart that never animates this dial still shows its
  // bars at full value.
  add(e, "grow", "number", "0 = empty, 1 = every bar at its value (animate with set)",
      R"(1)", 0, 1);
  // The lower bound is -1 so that "none" passes the range guard. The upper bound is fixed at 50
  // and isn't compared with the number of bars.
  add(e, "highlight", "number", "this bar (0-based) in the accent colour; -1 none",
      R"(-1)", -1, 50);
  add(e, "title", "text", "a title above",
      R"("")", 0, 1);
  add(e, "role", "text", "the bars' palette role",
      R"("neutral")", 0, 1);
  // These bounds serve twice, in componentParamsInRange and in componentBox: a chart asked to be
  // 100 wide becomes 200, and one of 5000 becomes 4000.
  add(e, "w", "number", "box width",
      R"(900)", 200, 4000);
  add(e, "h", "number", "box height",
      R"(560)", 150, 4000);
  c.push_back(std::move(e));

  e = entry("crowd",
            "a crowd: many people from a few drawn bases (rigged library people or your own), varied colours, heights and turns, in rows; calm motion",
            1400, 520);
  // A list may name the same drawing more than once; "townsman" stands twice in this default and
  // both entries are kept.
  add(e, "people", "list", "the drawings the crowd is made from (rigged people)",
      R"(["townsman", "townswoman", "old-man", "kid-a", "townsman", "pupil-b"])", 0, 1);
  // A crowd needs at least one person, so a count of 0 is raised to 1, and 500 is brought down to
  // 200.
  add(e, "count", "number", "how many",
      R"(24)", 1, 200);
  // An on/off switch typed as a number and not as a flag, so the range guard does apply: 2 becomes
  // 1, while 0.5 passes as it is.
  add(e, "headwear", "number", "POC-42: from behind, now and then a head covering of the people's time (1 on, 0 off)",
      R"(1)", 0, 1);
  add(e, "rows", "number", "rows, back to front",
      R"(3)", 1, 8);
  add(e, "view", "choice", "which way they face",
      R"("back")", 0, 1, {"back", "front", "mixed"});
  add(e, "seed", "number", "a different mix",
      R"(1)", 0, 1000);
  add(e, "sway", "number", "calm motion (0 still)",
      R"(0.5)", 0, 1);
  // The ceiling is 0.4 and not 1 as for sway, so a value of 1 is held to 0.4.
  add(e, "vary", "number", "height variety",
      R"(0.12)", 0, 0.4);
  add(e, "roles", "list", "clothes colours (palette roles), mixed",
      R"(["cold", "warm", "good", "hot", "earth", "sky", "sun"])", 0, 1);
  add(e, "w", "number", "box width",
      R"(1400)", 200, 6000);
  add(e, "h", "number", "box height",
      R"(520)", 100, 3000);
  c.push_back(std::move(e));

  e = entry("counter",
            "a number that counts from one value to another",
            600, 240);
  // Whole numbers up to 1e15 are exact in a double, whose limit for that is about 9e15, so large
  // start and end values keep their last digit.
  add(e, "from", "number", "start value",
      R"(0)", -1e15, 1e15);
  add(e, "to", "number", "end value",
      R"(100)", -1e15, 1e15);
  // Like the chart's grow, this defaults to the end state: an unanimated counter stands at "to",
  // which is 100 with the defaults.
  add(e, "progress", "number", "0 = from, 1 = to (animate with set)",
      R"(1)", 0, 1);
  add(e, "decimals", "number", "digits after the point",
      R"(0)", 0, 4);
  add(e, "decimalsMoving", "number", "digits while it counts (then decimals)",
      R"(0)", 0, 4);
  add(e, "prefix", "text", "before (\"$\")",
      R"("")", 0, 1);
  add(e, "suffix", "text", "after (\"%\", \"x\")",
      R"("")", 0, 1);
  // The bounds are 0 and 0 where the other choice dials have 0 and 1. It makes no difference to
  // the range guard, which passes over dials that aren't numbers.
  add(e, "show", "choice", "POC-48: \"land\" shows the number once it has landed (a ratio, %, or \"about\" number waits by itself), \"count\" counts up with its bars",
      R"("")", 0, 0, {"", "land", "count"});
  add(e, "caption", "text", "a line under the number",
      R"("")", 0, 1);
  add(e, "role", "text", "colour role",
      R"("")", 0, 1);
  add(e, "w", "number", "box width",
      R"(600)", 100, 4000);
  add(e, "h", "number", "box height",
      R"(240)", 60, 2000);
  c.push_back(std::move(e));

  e = entry("diagram",
            "boxes joined by arrows that grow one by one (a flow chart or concept map)",
            1400, 700);
  // Positions are in units of the default 1400 by 700 box: y 350 is its middle, and x 250 and 1150
  // leave 250 on either side. A new default box needs new positions to stay centred.
  add(e, "nodes", "list", "[{\"id\", \"text\", \"at\": [x, y] in the box, \"role\"}]",
      R"([{"id": "a", "text": "Cause", "at": [250, 350]}, {"id": "b", "text": "Effect", "at": [1150, 350]}])", 0, 1);
  // The names must match ids in the nodes list; the default joins "a" to "b", which the default
  // nodes define.
  add(e, "edges", "list", "[{\"from\", \"to\", \"text\"}] arrows between nodes",
      R"([{"from": "a", "to": "b"}])", 0, 1);
  // The default equals the maximum, which here means "show everything". The default diagram has
  // three items, so 1 shows the first node, 2 adds the arrow and 3 adds the second node.
  add(e, "grow", "number", "how many items show (nodes and edges in order: node, edge, node...); animate with set",
      R"(99)", 0, 99);
  add(e, "shape", "choice", "node shape",
      R"("pill")", 0, 1, {"pill", "box", "circle"});
  add(e, "w", "number", "box width",
      R"(1400)", 200, 6000);
  add(e, "h", "number", "box height",
      R"(700)", 150, 4000);
  c.push_back(std::move(e));

  e = entry("loop",
            "a closed loop (a cycle) with stations round it and marks flowing",
            1000, 640);
  add(e, "stations", "list", "[{\"text\", \"role\"}] round the loop, clockwise from the top",
      R"([{"text": "Step 1"}, {"text": "Step 2"}, {"text": "Step 3"}, {"text": "Step 4"}])", 0, 1);
  add(e, "marks", "choice", "what flows",
      R"("dots")", 0, 1, {"dots", "drops", "arrows", "chevrons", "sparks", "bubbles", "boxes"});
  add(e, "role", "text", "the loop's colour role",
      R"("")", 0, 1);
  // Negative speeds are held to 0, so the direction has to come from the reverse flag. The water
  // component differs: its speed takes a minus sign for the other way.
  add(e, "speed", "number", "units a second",
      R"(160)", 0, 2000);
  add(e, "reverse", "flag", "flow the other way",
      R"(false)", 0, 1);
  add(e, "running", "flag", "marks move",
      R"(true)", 0, 1);
  // Counted from 0, so the fourth default station is 3. As with the chart's highlight, -1 has to
  // be inside the range to mean none.
  add(e, "lit", "number", "this station (0-based) lit up; -1 none",
      R"(-1)", -1, 20);
  add(e, "w", "number", "box width",
      R"(1000)", 200, 6000);
  add(e, "h", "number", "box height",
      R"(640)", 150, 4000);
  c.push_back(std::move(e));

  e = entry("myth-truth",
            "a myth, struck out, then the truth",
            1300, 460);
  add(e, "myth", "text", "the wrong idea",
      R"("Myth")", 0, 1);
  add(e, "truth", "text", "what's true",
      R"("Truth")", 0, 1);
  // One dial carries two stages: the first half strikes the myth out, the second brings in the
  // truth. Left alone it rests at 1, with both stages done.
  add(e, "flip", "number", "0 = only the myth, 0.5 = struck out, 1 = the truth shown (animate with set)",
      R"(1)", 0, 1);
  add(e, "w", "number", "box width",
      R"(1300)", 300, 6000);
  add(e, "h", "number", "box height",
      R"(460)", 150, 3000);
  c.push_back(std::move(e));

  e = entry("gauge",
            "a level (a tank, a battery, a thermometer) that rises and falls",
            180, 560);
  add(e, "level", "number", "0..1 (animate with set)",
      R"(0.5)", 0, 1);
  add(e, "role", "text", "the fill's role",
      R"("")", 0, 1);
  add(e, "label", "text", "under it",
      R"("")", 0, 1);
  add(e, "ticks", "number", "marks on the side",
      R"(4)", 0, 20);
  // The minimum is lower than the 200 of the wide components because the default itself is 180;
  // with a minimum of 200 the range guard would reject the component's own default.
  add(e, "w", "number", "box width",
      R"(180)", 40, 2000);
  add(e, "h", "number", "box height",
      R"(560)", 100, 4000);
  c.push_back(std::move(e));

  e = entry("burst",
            "POC-49: a one-shot burst at a piece (parent it to the piece): it plays once when it appears",
            300, 300);
  add(e, "kind", "choice", "what bursts",
      R"("sparkles")", 0, 1, {"sparkles", "speed-lines", "sweat", "zzz", "splash", "puff", "hearts"});
  add(e, "count", "number", "how many marks",
      R"(8)", 1, 40);
  // Both signs are allowed, so -90 and 270 name the same direction. Values past a full turn are
  // held, not wrapped: 400 becomes 360, not 40.
  add(e, "angle", "number", "speed-lines: which way the piece is going (degrees; 0 = right)",
      R"(0)", -360, 360);
  // The minimum is above zero, so this dial can slow the burst to a fifth of its pace but can't
  // freeze it: 0 is held to 0.2.
  add(e, "speed", "number", "how fast it plays (1 = as made)",
      R"(1)", 0.2, 4);
  add(e, "w", "number", "box width",
      R"(300)", 20, 4000);
  add(e, "h", "number", "box height",
      R"(300)", 20, 4000);
  c.push_back(std::move(e));

  e = entry("stream",
            "POC-50: a stream of small pieces from a point: grain trickling from a hopper, flour drifting out at a millstone's edge, water falling on paddles, sparks; it runs from its appear (\"amount\" 0 stops it: animate with set)",
            200, 600);
  add(e, "kind", "choice", "what flows (POC-51: ring = powder puffing out all round an oval: flour round the stones)",
      R"("grain")", 0, 1, {"grain", "powder", "drops", "water", "sparks", "leaves", "ring"});
  add(e, "amount", "number", "0 = stopped .. 1 = full (animate with set)",
      R"(1)", 0, 1);
  add(e, "rate", "number", "pieces a second at full",
      R"(16)", 0, 200);
  add(e, "speed", "number", "how fast they leave (units a second)",
      R"(200)", 0, 3000);
  // With 90 as down, angles grow clockwise on screen, since y runs downwards. The burst's angle
  // has the same zero, to the right.
  add(e, "angle", "number", "which way (degrees; 90 = down, 0 = right)",
      R"(90)", -360, 360);
  add(e, "spread", "number", "how wide the stream fans out (degrees)",
      R"(8)", 0, 360);
  add(e, "gravity", "number", "how much they fall (0 none .. 1 like grain)",
      R"(0.6)", 0, 3);
  // Zero stands for the box's height, so with the defaults the pieces travel 600 units, and a
  // taller box lengthens the stream by itself.
  add(e, "length", "number", "how far they go before they're gone (units; 0 = the box's height)",
      R"(0)", 0, 6000);
  add(e, "size", "number", "a piece's size (units)",
      R"(9)", 1, 200);
  add(e, "drift", "number", "a slow wander (powder, leaves)",
      R"(0)", 0, 2);
  add(e, "mirror", "flag", "a second stream mirrored (flour out at both edges)",
      R"(false)", 0, 1);
  // Shares and not units: [0.5, 0] is the middle of the top edge, x 100 in the default 200 wide
  // box. The value may also be a text naming a port; the declared type "list" doesn't stop that in
  // the range guard.
  add(e, "from", "list", "where it starts (shares of the box), or POC-51 a port to ride: \"sack.tip\" (it follows the prop as it moves)",
      R"([0.5, 0])", 0, 1);
  add(e, "seed", "number", "a different scatter",
      R"(1)", 0, 1000);
  // The choices are those of "kind" without "water" and "ring", plus the one for no change. A new
  // kind that pieces can turn into has to be added to both lists.
  add(e, "becomes", "choice", "POC-52: what each piece turns into on its way (grain in whole, out as flour: \"powder\"); \"\" = stays",
      R"("")", 0, 1, {"", "grain", "powder", "drops", "sparks", "leaves"});
  add(e, "becomesAt", "number", "POC-52: how far along its life it turns (0..1)",
      R"(0.5)", 0, 1);
  add(e, "w", "number", "box width",
      R"(200)", 10, 6000);
  add(e, "h", "number", "box height",
      R"(600)", 10, 6000);
  c.push_back(std::move(e));

  e = entry("water",
            "POC-52: water that runs: a river or trough surface with a moving current and a wobbling top edge (river), water running along any curve (flow), splashes on a beat or timed to a turning part (splash), drips (drips), a container filling (fill)",
            1200, 300);
  // The kind decides which of the dials below matter; their help texts start with the kinds they
  // serve, such as "splash / drips:". The dials are in the catalogue for every kind, and their
  // ranges are checked whatever the kind is.
  add(e, "kind", "choice", "river: a band (the box) whose top edge wobbles, streaks drifting with the current; flow: water running along \"path\"; splash: drops thrown up and falling, foam rings; drips: drops falling from the top edge; fill: a container's water rising to \"level\"",
      R"("river")", 0, 1, {"river", "flow", "splash", "drips", "fill"});
  add(e, "speed", "number", "how fast it runs (units a second; minus: the other way)",
      R"(160)", -3000, 3000);
  add(e, "amount", "number", "0 = still / empty .. 1 = full (animate with set)",
      R"(1)", 0, 1);
  add(e, "streaks", "number", "light streaks on the surface",
      R"(30)", 0, 200);
  add(e, "foam", "number", "foam bits (river: along the edge; splash: rings)",
      R"(10)", 0, 100);
  // The default path spans the default box from x 0 to 1200 and stays near its middle height, so
  // it should move along with the box size.
  add(e, "path", "list", "flow: points in the box the water runs along",
      R"([[0, 150], [600, 120], [1200, 170]])", 0, 1);
  add(e, "width", "number", "flow: how wide the water is (units)",
      R"(40)", 2, 600);
  // The minimum keeps the interval above zero: at 0.05 there are 20 bursts a second, and a 0 is
  // held to that.
  add(e, "every", "number", "splash / drips: a burst every this many seconds",
      R"(0.45)", 0.05, 20);
  add(e, "beat", "text", "splash / drips: a layer whose turning times the bursts (a water wheel)",
      R"("")", 0, 1);
  // Counted per full turn of the beat layer, so the default 8 gives a burst every 45 degrees.
  add(e, "paddles", "number", "splash: bursts per turn of the beat layer (its paddles)",
      R"(8)", 1, 64);
  add(e, "drops", "number", "splash: drops per burst",
      R"(14)", 1, 80);
  add(e, "height", "number", "splash: how high the drops go (units)",
      R"(140)", 0, 2000);
  add(e, "level", "number", "fill: how full (0..1; animate with set)",
      R"(0.5)", 0, 1);
  // 20000 is the largest box bound in the catalogue, and kLooseBoxMax in components.cpp repeats it
  // for unknown components. Raising it here calls for the same change there.
  add(e, "w", "number", "box width",
      R"(1200)", 10, 20000);
  add(e, "h", "number", "box height",
      R"(300)", 10, 6000);
  c.push_back(std::move(e));

  e = entry("motion-arrow",
            "POC-51: a dotted, dashed or painted arrow along a path (points in its box) that draws on from its appear and can keep moving (marching dots: the way a thing turns or flows)",
            600, 300);
  // The points lie inside the default 600 by 300 box, with 40 units free at the left and right
  // ends.
  add(e, "points", "list", "the path: [[x, y], ...] in the box (a smooth curve through them)",
      R"([[40, 240], [300, 60], [560, 240]])", 0, 1);
  add(e, "style", "choice", "how it is drawn",
      R"("dashed")", 0, 1, {"dotted", "dashed", "painted"});
  add(e, "draw", "number", "0..1 how much has drawn on (it draws on by itself over \"seconds\" from its appear; animate with set)",
      R"(1)", 0, 1);
  add(e, "seconds", "number", "how long it takes to draw on",
      R"(0.8)", 0, 10);
  // The range is even about zero, so marching can go either way along the path, and 0 keeps the
  // marks still.
  add(e, "loop", "number", "marching speed of the dots / dashes (units a second; 0 = still)",
      R"(0)", -2000, 2000);
  add(e, "closed", "flag", "a closed loop (round a wheel)",
      R"(false)", 0, 1);
  add(e, "head", "flag", "an arrow head at the end",
      R"(true)", 0, 1);
  add(e, "width", "number", "line weight (units)",
      R"(7)", 1, 60);
  add(e, "role", "text", "colour role (else the kit's line)",
      R"("")", 0, 1);
  add(e, "w", "number", "box width",
      R"(600)", 20, 6000);
  add(e, "h", "number", "box height",
      R"(300)", 20, 6000);
  c.push_back(std::move(e));

  e = entry("clock",
            "POC-51: a clock face with hour and minute hands (set \"time\" on a word: they sweep there), a stopwatch with a sweeping hand, or a calendar whose pages flip",
            400, 400);
  add(e, "kind", "choice", "which",
      R"("clock")", 0, 1, {"clock", "stopwatch", "calendar"});
  // The range goes far past 12 so that an animation can sweep through several turns: going from 3
  // to 27 is 24 hours, two laps of the hour hand. Values over 12 pass the range guard unchanged.
  add(e, "time", "number", "clock: hours (3.5 = half past three; animate with set: the hands sweep)",
      R"(3)", 0, 1000);
  add(e, "sweep", "number", "stopwatch / clock: seconds for one lap of the second hand (0 = none)",
      R"(0)", 0, 600);
  add(e, "numerals", "flag", "numbers round the face",
      R"(true)", 0, 1);
  add(e, "page", "number", "calendar: the page (animate with set: pages flip)",
      R"(1)", 0, 10000);
  // An empty list is a valid default: the page number is then shown in place of words.
  add(e, "pages", "list", "calendar: the pages' words (else the page number)",
      R"([])", 0, 1);
  add(e, "label", "text", "a line under it",
      R"("")", 0, 1);
  add(e, "role", "text", "the face's colour role",
      R"("")", 0, 1);
  add(e, "w", "number", "box width",
      R"(400)", 40, 4000);
  add(e, "h", "number", "box height",
      R"(400)", 40, 4000);
  c.push_back(std::move(e));

  e = entry("heap",
            "POC-51: a heap that grows in a barrel, bowl or hopper (flour, grain, sand): its level rises from its appear at \"rate\", or animate \"level\" with set",
            300, 160);
  add(e, "level", "number", "0..1 how full (with rate 0)",
      R"(1)", 0, 1);
  // A rate above 0 takes over from the level dial. At 0.25 the level climbs by 1 in four seconds.
  add(e, "rate", "number", "level per second from its appear (0 = use level)",
      R"(0)", 0, 5);
  add(e, "kind", "choice", "what it is",
      R"("powder")", 0, 1, {"powder", "grain"});
  add(e, "role", "text", "colour role",
      R"("")", 0, 1);
  add(e, "w", "number", "box width (the container's mouth)",
      R"(300)", 20, 4000);
  add(e, "h", "number", "box height (the heap at full)",
      R"(160)", 10, 4000);
  c.push_back(std::move(e));

  e = entry("fill-dots",
            "POC-51: any drawing's outline filling with a crowd of dots as a number climbs (a person filling with glowing cells): \"fill\" 0..1 (animate with set, with a counter beside it)",
            400, 600);
  add(e, "drawing", "text", "the drawing whose shape fills (a library or film drawing)",
      R"("person")", 0, 1);
  add(e, "fill", "number", "0..1 how full (animate with set)",
      R"(1)", 0, 1);
  // This is the count at fill 1, not the number on show at any moment. Requests are held between
  // 10 and 3000.
  add(e, "count", "number", "dots when full",
      R"(400)", 10, 3000);
  add(e, "size", "number", "a dot's size (units)",
      R"(9)", 1, 100);
  add(e, "glow", "flag", "the dots glow",
      R"(true)", 0, 1);
  add(e, "outline", "flag", "draw the drawing's outline",
      R"(true)", 0, 1);
  add(e, "role", "text", "the dots' colour role",
      R"("")", 0, 1);
  add(e, "seed", "number", "a different scatter",
      R"(1)", 0, 1000);
  add(e, "w", "number", "box width",
      R"(400)", 20, 6000);
  add(e, "h", "number", "box height",
      R"(600)", 20, 6000);
  c.push_back(std::move(e));

  e = entry("pop-word",
            "POC-51: a sound word (DUB!, WHOOSH, CRUNCH) that bursts on its word with a punch, in the look's display lettering on a star burst, then fades",
            420, 240);
  add(e, "text", "text", "the word",
      R"("POP!")", 0, 1);
  // The minimum of 0.2 seconds keeps the word on screen for a moment even when 0 is asked for.
  add(e, "hold", "number", "seconds it stays",
      R"(0.9)", 0.2, 10);
  add(e, "burst", "flag", "a star burst behind it",
      R"(true)", 0, 1);
  // A tilt and not a free rotation: 90 is held to 45. The sign chooses the side.
  add(e, "turn", "number", "a tilt (degrees)",
      R"(-8)", -45, 45);
  add(e, "role", "text", "the burst's colour role (else the kit's accent)",
      R"("")", 0, 1);
  add(e, "w", "number", "box width",
      R"(420)", 40, 4000);
  add(e, "h", "number", "box height",
      R"(240)", 20, 4000);
  c.push_back(std::move(e));
  return c;
}

}  // namespace sl
