/*
 * Holds the fixed vocabulary of the timeline: a table that reduces verb phrases to one verb each,
 * and the sets of keys for actions, shots, links and flows. Each set is built at the first call of
 * its function and then shared by reference, so callers must not expect a copy of their own.
 */
#include "film/document/timeline.h"

namespace sl {

std::string canonicalVerb(std::string_view verb) {
  // Several phrases may share one meaning: "wave hand" and "wave at" both become "wave". The
  // results are not looked up again, so each entry must name the final verb directly.
  static const struct {
    std::string_view said, meant;
  } kVerbs[] = {
      {"walk to", "walk"},   {"run to", "run"},     {"point at", "point"},    {"use on", "use"},
      {"hand over", "give"}, {"sit on", "sit"},     {"kneel on", "kneel"},    {"stand on", "stand"},
      {"look at", "look"},   {"raise hand", "raise"}, {"wave hand", "wave"},  {"wave at", "wave"},
      {"turn to", "facing"}, {"expression", "face"}, {"pour", "use"},         {"pour into", "use"},
  };
  // The whole text must match, case included: "walk to" gives "walk", while "Walk to" or "walk to
  // the door" falls through.
  for (const auto& v : kVerbs)
    if (verb == v.said) return std::string(v.meant);
  // A verb outside the table comes back as written, so one that is already canonical, such as
  // "walk", passes through unchanged and calling this twice does no harm.
  return std::string(verb);
}

const std::set<std::string>& actionKeys() {
  // A local static is initialised once even when threads race to the first call, and being const
  // it can be read from several threads after that.
  static const std::set<std::string> keys = {"on",   "do",    "target", "how",   "for",    "to",    "text",
                                             "dial", "along", "about",  "offset", "with",  "side",  "bones",
                                             "by",   "slot",  "trail",  "amount", "count", "arc",   "flow",
                                             "ride", "where", "pose",   "path",  "feet",   "until"};
  return keys;
}

const std::set<std::string>& shotKeys() {
  static const std::set<std::string> keys = {"on",     "subject", "area",  "fill",     "at",     "motive",
                                             "cut",    "hold",    "ride",  "for",      "about",  "yaw",
                                             "pitch",  "offset",  "lens",  "ai",       "enter",  "through",
                                             "enterFor", "follow", "changed", "setup", "travel", "focus"};
  return keys;
}

const std::set<std::string>& linkKeys() {
  static const std::set<std::string> keys = {"id",  "from",  "to",    "kind", "carries", "route",
                                             "bend", "role", "width", "via",  "over",    "about",
                                             "keep", "wall", "blend", "valves", "line"};
  return keys;
}

const std::set<std::string>& flowKeys() {
  static const std::set<std::string> keys = {"id",    "along",  "marks",  "role",    "speed", "spacing", "size",
                                             "start", "stop",   "reverse", "over",   "colors", "about",  "lanes",
                                             "tumble", "spread", "room",   "face",   "count"};
  return keys;
}

}  // namespace sl
