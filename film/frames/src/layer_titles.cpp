// Titles of a film's ids for people.
#include "film/frames/layer_titles.h"

#include <cstddef>

#include "film/document/world.h"
#include "film/frames/stage_space.h"

namespace sl {

namespace {

// Flows and links whose ends name each other would send the title round in
// circles; past this depth an id is only rewritten.
constexpr int kMaxTitleDepth = 4;

// These tests know ASCII only; the bytes of other UTF-8 letters are neither letters nor digits and
// pass through unchanged.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
char lower(char c) { return isUpper(c) ? char(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Keeps later marks: "pot.leaf.tip" split at a dot gives "leaf.tip". Empty when the mark is
// absent.
std::string afterFirst(std::string_view s, char c) {
  const std::size_t k = s.find(c);
  return k == std::string_view::npos ? std::string() : std::string(s.substr(k + 1));
}

// A cut drawing's "about" text down to its subject ("the pot opened to show
// its roots": pot).
std::string aboutSubject(std::string text) {
  // Each cut works on what the ones before left, so the text ends at the earliest of them: "a
  // kettle cut open, with steam" becomes "a kettle", then "kettle" without its article.
  for (const char* cut : {" opened", " cut", ":", ",", " with", " showing"}) {
    const std::size_t k = text.find(cut);
    if (k != std::string::npos) text.resize(k);
  }
  for (const char* article : {"the ", "a ", "an "})
    if (text.starts_with(article)) {
      text.erase(0, std::string_view(article).size());
      break;
    }
  return text;
}

// The "from" and "to" of a link, or of a flow (its first link's "from", its
// last link's "to"); false when the name is neither or a flow's links are missing.
bool namedRouteEnds(const World& film, std::string_view name, std::string& from, std::string& to) {
  const std::string key(name);
  // Flows are looked up before links, so a flow wins when both share an id; title keeps the same
  // order.
  if (const auto f = film.flowIndex.find(key); f != film.flowIndex.end()) {
    if (f->second < 0 || std::size_t(f->second) >= film.flows.size()) return false;
    const Flow& flow = film.flows[std::size_t(f->second)];
    if (flow.along.empty()) return false;
    const auto first = film.linkIndex.find(flow.along.front());
    const auto last = film.linkIndex.find(flow.along.back());
    if (first == film.linkIndex.end() || last == film.linkIndex.end()) return false;
    // A negative index turns into a huge unsigned number, so this one comparison catches it too.
    if (std::size_t(first->second) >= film.links.size() || std::size_t(last->second) >= film.links.size())
      return false;
    from = film.links[std::size_t(first->second)].from;
    to = film.links[std::size_t(last->second)].to;
    return true;
  }
  if (const auto l = film.linkIndex.find(key); l != film.linkIndex.end()) {
    if (l->second < 0 || std::size_t(l->second) >= film.links.size()) return false;
    from = film.links[std::size_t(l->second)].from;
    to = film.links[std::size_t(l->second)].to;
    return true;
  }
  return false;
}

// Declared ahead because routeTitle and title call each other.
std::string title(const World& film, std::string_view id, int depth);

// "<noun>: a → b" and its kin for a route between from and to.
std::string routeTitle(const World& film, std::string_view id, const std::string& noun, const std::string& from,
                       const std::string& to, int depth) {
  const bool outsideFrom = from.starts_with("@"), outsideTo = to.starts_with("@");
  // With both ends outside there is no layer to name, so the route's own id is used: "rain-fall"
  // as a flow gives "Flow: rain fall". This has to come before the test for equal ends.
  if (outsideFrom && outsideTo) return noun + ": " + lowerTitleStart(titleFromId(id));
  // Names an end by its whole layer, one level deeper, so ends that refer to each other stop at
  // kMaxTitleDepth.
  const auto end = [&](const std::string& ref) { return lowerTitleStart(title(film, baseLayerId(ref), depth + 1)); };
  if (baseLayerId(from) == baseLayerId(to)) return noun + " round the " + end(from);
  if (outsideFrom) return noun + " into the " + end(to);
  if (outsideTo) return noun + " out of the " + end(from);
  return noun + ": " + end(from) + " \u2192 " + end(to);
}

// The first source that fits wins: reserved words, a label that names the id, flow, link, layer,
// and last the rewritten id. A label therefore outranks what the id itself is.
std::string title(const World& film, std::string_view id, int depth) {
  if (id.empty()) return {};
  if (id == "all") return "Everything";
  if (id == "book") return "The book";
  if (id == "set") return "The set";
  if (depth > kMaxTitleDepth) return titleFromId(id);
  if (auto text = namingLabelText(film, id)) return *text;
  const std::string key(id);
  std::string from, to;
  if (film.flowIndex.count(key)) {
    if (!namedRouteEnds(film, id, from, to)) return "Flow " + titleFromId(id);
    return routeTitle(film, id, "Flow", from, to, depth);
  }
  if (const auto l = film.linkIndex.find(key); l != film.linkIndex.end()) {
    std::string noun = "Link";
    if (l->second >= 0 && std::size_t(l->second) < film.links.size()) {
      const std::string& kind = film.links[std::size_t(l->second)].kind;
      // A link without a kind is titled "Link", an unknown kind by its own rewritten name.
      noun = kind == "arrow" ? "Arrow" : titleFromId(kind.empty() ? "link" : kind);
    }
    if (!namedRouteEnds(film, id, from, to)) return noun + ": " + lowerTitleStart(titleFromId(id));
    return routeTitle(film, id, noun, from, to, depth);
  }
  if (const auto it = film.layerIndex.find(baseLayerId(id)); it != film.layerIndex.end()) {
    const std::string name = cutStateDetail(film, it->second);
    // For a layer titled "Pot", "pot/leaf" gives "Leaf (pot)" with the part first, while
    // "pot.leaf" gives "Pot (leaf)" with the layer first. The slash is tested first, so it decides
    // when both marks occur.
    if (id.find('/') != std::string_view::npos)
      return titleFromId(afterFirst(id, '/')) + " (" + lowerTitleStart(name) + ")";
    if (id.find('.') != std::string_view::npos)
      return name + " (" + lowerTitleStart(titleFromId(afterFirst(id, '.'))) + ")";
    return name;
  }
  return titleFromId(id);
}

}  // namespace

std::string titleFromId(std::string_view id) {
  std::string_view s = id;
  // Each suffix is tried once, in this order: "pot-card-cut" loses both and gives "Pot", while
  // "pot-cut-card" loses only the last and gives "Pot cut".
  for (const char* suffix : {"-cut", "-deduv", "-card", "-sticker", "-rig"}) {
    const std::string_view x(suffix);
    // The id must be longer than the suffix, so stripping never leaves it empty.
    if (s.size() > x.size() && endsWith(s, x)) s.remove_suffix(x.size());
  }
  for (const char* prefix : {"fg-", "bg-", "mg-"}) {
    const std::string_view x(prefix);
    if (s.size() > x.size() && s.starts_with(x)) s.remove_prefix(x.size());
  }
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    if (c == '-' || c == '_' || c == '.' || c == '/') {
      // A run of separators gives one space, and leading ones give none.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Sets a number apart from the word before it: "lamp2" and "lamp-2" both give "Lamp 2".
    if (isDigit(c) && k > 0 && isLetter(s[k - 1]) && !out.empty() && out.back() != ' ') out += ' ';
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty()) out[0] = upper(out[0]);
  return out;
}

std::string lowerTitleStart(std::string_view text) {
  std::string out(text);
  // A second capital marks an abbreviation, which is kept: "Tank" becomes "tank", "LED lamp"
  // stays. A single letter stays too.
  if (out.size() >= 2 && isUpper(out[0]) && !isUpper(out[1])) out[0] = lower(out[0]);
  return out;
}

// The text of the first layer whose leader is this id. Layers styled as title or number do not
// name anything.
std::optional<std::string> namingLabelText(const World& film, std::string_view id) {
  for (const Layer& l : film.layers)
    if (!l.text.empty() && l.leader == id && l.style != "title" && l.style != "number") return l.text;
  return std::nullopt;
}

// Tries a naming label, the layer's own text in quotes, the subject of a cut drawing, the figure's
// name, then drawing, component and id. An index out of range gives an empty string.
std::string cutStateDetail(const World& film, int i) {
  if (i < 0 || std::size_t(i) >= film.layers.size()) return {};
  const Layer& l = film.layers[std::size_t(i)];
  if (auto text = namingLabelText(film, l.id)) return *text;
  if (!l.text.empty()) return "\u201c" + l.text + "\u201d";

  std::string name;
  bool ownName = false;
  const auto d = film.drawings.find(l.draw);
  const Drawing* drawing = d == film.drawings.end() ? nullptr : &d->second;
  if (drawing && l.draw.size() > 4 && endsWith(l.draw, "-cut") && !drawing->about.empty()) {
    const std::string subject = aboutSubject(drawing->about);
    // A subject over 31 bytes is too long for a title, and the name falls through to the later
    // sources.
    if (!subject.empty() && subject.size() <= 31) name = titleFromId(subject);
  }
  if (drawing && !drawing->rig.empty()) {
    std::string letters;
    std::size_t k = 0;
    while (k < l.id.size() && !isLetter(l.id[k])) ++k;
    while (k < l.id.size() && isLetter(l.id[k])) letters += lower(l.id[k++]);
    const std::string drawTitle = titleFromId(l.draw);
    // When the letters that open the id do not occur in the drawing's title, the id is taken as
    // the figure's own name: "anna-2" drawn as "walker" gives "Anna 2". Fewer than three letters
    // are too few to tell.
    if (letters.size() >= 3 && lowered(drawTitle).find(letters) == std::string::npos) {
      name = titleFromId(l.id);
      ownName = true;
    } else {
      name = drawTitle;
      const std::size_t dash = l.id.find('-');
      if (dash != std::string::npos && dash + 1 < l.id.size()) {
        const std::string suffix = titleFromId(std::string_view(l.id).substr(dash + 1));
        // A suffix that ends in a letter tells figures apart, so "walker-left" gives "Walker
        // (Left)". One ending in a digit is left to the count below.
        if (!suffix.empty() && isLetter(suffix.back())) {
          name += " (" + suffix + ")";
          ownName = true;
        }
      }
    }
  }
  if (name.empty() && !l.draw.empty()) name = titleFromId(l.draw);
  if (name.empty() && !l.component.empty()) name = titleFromId(l.component);
  if (name.empty()) name = titleFromId(l.id);

  // Layers that share a drawing are numbered in film order, so the second of three is "Walker 2".
  // A name of its own, or one that already ends in a digit, gets no number.
  if (!ownName && !l.draw.empty() && (name.empty() || !isDigit(name.back()))) {
    int uses = 0, upTo = 0;
    for (std::size_t k = 0; k < film.layers.size(); ++k)
      if (film.layers[k].draw == l.draw) {
        ++uses;
        if (k <= std::size_t(i)) ++upTo;
      }
    if (uses > 1) name.append(" ").append(std::to_string(upTo));
  }
  return name;
}

std::string layerTitle(const World& film, std::string_view id) { return title(film, id, 0); }

}  // namespace sl
