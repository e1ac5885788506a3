// The pop-up book: it has no drawing of its own. It becomes surfaces to
// lie on, lying page cards that fold over at the spreads' times, a front
// cover, pull tabs that march out, and timing keys on the scene's own cards
// that sit on a spread; the stage reader then reads the result as if the
// file had said it all.
#include "scene/stage_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/fields.h"
#include "scene/times.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

const char* const kBook = "stage.book";

JsonValue numberValue(double x) { return JsonValue(x); }
JsonValue text(const std::string& s) { return JsonValue(s); }
JsonValue pair(double a, double b) { return JsonValue(std::vector<JsonValue>{numberValue(a), numberValue(b)}); }

// Each channel is held to 0..1 and rounded to two hex digits, so the default cover colour 0.55,
// 0.16, 0.13 becomes "#8c2921". The buffer's 8 bytes are exactly the '#', six digits and the
// closing zero.
std::string colourText(const std::array<double, 3>& c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", int(std::lround(std::clamp(c[0], 0.0, 1.0) * 255)),
                int(std::lround(std::clamp(c[1], 0.0, 1.0) * 255)), int(std::lround(std::clamp(c[2], 0.0, 1.0) * 255)));
  return buffer;
}

// The first member with this key, to change in place; added (holding an
// empty list) at the end when there is none.
JsonValue& listMember(JsonValue& object, const std::string& key) {
  // The member found may hold something other than a list, so callers check its kind before adding
  // items.
  for (auto& [k, v] : object.members)
    if (k == key) return v;
  // Growing the members can move them in memory: a reference got from an earlier call on the same
  // object must not be used after this.
  object.members.emplace_back(key, JsonValue(std::vector<JsonValue>{}));
  return object.members.back().second;
}

// [a, b] as the book reads it: exactly two values, a value that is not a
// number counting as 0.
bool readLoosePair(const JsonValue& book, const char* key, double& a, double& b) {
  const JsonValue* v = book.find(key);
  // On false, a and b are left untouched, so the caller's defaults stand.
  if (!v || v->kind != JsonList || v->items.size() != 2) return false;
  a = v->items[0].kind == JsonNumber ? v->items[0].number : 0;
  b = v->items[1].kind == JsonNumber ? v->items[1].number : 0;
  return true;
}

// The book's settings with their defaults. Lengths are in stage units and times in seconds.
struct Book {
  std::string name = "book";
  std::string on;
  // Offset from the centre of the surface the book lies on: across, and towards the back.
  double atX = 0, atBack = 0;
  // w spans both pages together, so one page is w / 2 wide; d is front to back.
  double w = 1.2, d = 0.8;
  std::array<double, 3> cover{0.55, 0.16, 0.13};
  std::array<double, 3> deduv{0.96, 0.93, 0.85};
  // Seconds a whole page turn takes; the old page lifts in the first half and the new one comes
  // down in the second.
  double T = 1.2;
  // Counts only when hasOpens is set. Without it the book lies open from the start and has no
  // front cover.
  double opens = -1;
  bool hasOpens = false;
};

void readBookKeys(World& m, const JsonValue& b, Book& book) {
  warnUnknownKeys(m, b, kBook, keys::kBook);
  readText(m, b, "name", book.name, kBook);
  readText(m, b, "on", book.on, kBook);
  readLoosePair(b, "at", book.atX, book.atBack);
  // Read into copies, so that a refused size leaves both defaults in place rather than one of
  // them.
  double w = book.w, d = book.d;
  if (readLoosePair(b, "size", w, d)) {
    // A side of 0 or less would make pages without area and page pictures
    // of no size at all.
    if (w > 0 && d > 0 && std::isfinite(w) && std::isfinite(d)) {
      book.w = w, book.d = d;
    } else {
      addError(m, std::string(kBook) + ".size",
               "should be [width, depth] above 0 (units: both pages together, and front to back); using [1.2, 0.8]");
    }
  }
  readNumber(m, b, "turnSeconds", book.T, kBook, 0.3, 10);
  // Both tests are needed: the key has to be there and its time has to be readable, or the book
  // counts as already open.
  book.hasOpens = b.find("opens") && readTime(m, b, "opens", book.opens, kBook);
  readColour(m, b, "cover", book.cover, kBook);
  readColour(m, b, "deduv", book.deduv, kBook);
}

// Adds a plain page-shaped piece, w / 2 by d, that cards can name. The outline repeats its first
// corner at the end to close itself.
void addBookPiece(World& target, const std::string& name, const std::array<double, 3>& colour, const Book& book) {
  Piece p;
  p.name = name;
  // The index is the piece's own place in the list, so it has to be taken before the push.
  p.index = int32_t(target.pieces.size());
  p.flat.seed = p.index * 7 + 3;
  p.picture = "shape (book page)";
  p.outline = {{{0, 0}, {book.w / 2, 0}, {book.w / 2, book.d}, {0, book.d}, {0, 0}}};
  p.hasOutline = true;
  p.onCard = true;  // shown by the book's cards only, never on the sheet
  p.color = colour;
  p.hasColor = true;
  // The longer side of the page sets the scale and gets 1000 pixels. For 1.2 by 0.8 the page is
  // 0.6 by 0.8, so s is 0.8 and the picture is 750 by 1000; the 500 below is 1000 times the half
  // width.
  const double s = std::max(book.d, book.w / 2);
  p.size = s;
  p.pictureWidth = std::max(1, int32_t(std::lround(500 * book.w / s)));
  p.pictureHeight = std::max(1, int32_t(std::lround(1000 * book.d / s)));
  target.pieces.push_back(std::move(p));
}

JsonValue surface(const std::string& name, double x, double z, double height, double width, double depth) {
  return JsonValue(Members{{"name", text(name)},
                           {"kind", text("map")},
                           {"x", numberValue(x)},
                           {"z", numberValue(z)},
                           {"height", numberValue(height)},
                           {"size", pair(width, depth)}});
}

// Makes a "motion" list of one fold about the given edge. A negative until means that the fold has
// no end time, and the key is then left out.
JsonValue openMotion(const char* hinge, double at, double until, double seconds) {
  Members m{{"kind", text("open")}, {"hinge", text(hinge)}, {"amount", numberValue(90)}, {"at", numberValue(at)}};
  if (until >= 0) m.emplace_back("until", numberValue(until));
  m.emplace_back("seconds", numberValue(seconds));
  return JsonValue(std::vector<JsonValue>{JsonValue(std::move(m))});
}

// Makes a card as the scene file would have written it, lying on the named surface. The lift is
// what keeps cards that share a spot apart, so callers choose it to set which one is on top.
JsonValue lyingCard(const std::string& name, const std::string& piece, const std::string& on, double across,
                    double back, double height, double lift) {
  return JsonValue(Members{{"name", text(name)},
                           {"piece", text(piece)},
                           {"on", text(on)},
                           {"at", pair(across, back)},
                           {"pose", text("lie")},
                           {"height", numberValue(height)},
                           {"lift", numberValue(lift)},
                           {"deduv", text("flat")}});
}

// Reads the spreads in the order written, without sorting them: the page code takes the next
// entry's time as the moment this one is turned away.
bool readSpreads(World& m, const JsonValue& b, const Book& book, std::vector<BookSpread>& spreads) {
  const JsonValue* list = b.find("spreads");
  if (list && list->kind == JsonList) {
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      const JsonValue& e = list->items[i];
      const std::string path = std::string(kBook) + ".spreads[" + std::to_string(i) + "]";
      if (e.kind != JsonObject) {
        addError(m, path, "should be { \"name\", \"at\": time, \"left\": piece, \"right\": piece }");
        continue;
      }
      warnUnknownKeys(m, e, path, keys::kBookSpread);
      BookSpread spread;
      readText(m, e, "name", spread.name, path);
      // The number is the place in the written list, counting entries that were refused: an
      // unnamed second entry is "spread 2" even if the first was no object.
      if (spread.name.empty()) spread.name = "spread " + std::to_string(i + 1);
      readText(m, e, "left", spread.left, path);
      readText(m, e, "right", spread.right, path);
      const bool first = spreads.empty();
      // The first spread may leave out its time: it then starts when the book opens, or at -1,
      // meaning it is there from the beginning.
      spread.at = first ? (book.hasOpens ? book.opens : -1) : 0;
      const bool timed = e.find("at") && readTime(m, e, "at", spread.at, path);
      if (!timed && !first && !e.find("at")) addError(m, path, "needs \"at\": when the page turns to it (a word)");
      spreads.push_back(std::move(spread));
    }
  }
  // Reached when the key is absent, is no list, or holds no object at all.
  if (spreads.empty()) {
    addError(m, std::string(kBook) + ".spreads", "needs at least one spread");
    return false;
  }
  return true;
}

// Adds a right and a left card for each spread. With a turn at 4 and T = 1.2, the old right page
// folds from 4 and goes at 4.6, the new left page appears at 4.6, and the old left page stays
// beneath it until 5.2.
void addPageCards(const Book& book, const std::vector<BookSpread>& spreads, JsonValue& cards) {
  const std::size_t n = spreads.size();
  const double T = book.T;
  for (std::size_t i = 0; i < n; ++i) {
    const BookSpread& s = spreads[i];
    const double A = s.at;
    const bool hasNext = i + 1 < n;
    // The 0 is only a filler for the last spread; hasNext is tested wherever N matters.
    const double N = hasNext ? spreads[i + 1].at : 0;
    // Right pages are stacked with the earliest on top, so each turn uncovers the next: three
    // spreads get lifts of 0.0035, 0.003 and 0.0025. A side without a piece shows the blank page
    // made by addBookPiece.
    JsonValue right = lyingCard(book.name + " " + s.name + " right", s.right.empty() ? book.name + " page" : s.right,
                                book.name, 0.25 * book.w, 0, book.d, double(n - i) * 0.0005 + 0.002);
    // A time of 0 or less needs no "appear": the page is there from the start.
    if (A > 0) right.members.emplace_back("appear", numberValue(A));
    if (hasNext && N > 0) {
      right.members.emplace_back("disappear", numberValue(N + T / 2));
      right.members.emplace_back("motion", openMotion("left", N, -1, T / 2));
    }
    cards.items.push_back(std::move(right));
    // Left pages stack the other way, the latest on top, because each one comes down over those
    // already turned: 0.002, 0.0025, 0.003.
    JsonValue left = lyingCard(book.name + " " + s.name + " left", s.left.empty() ? book.name + " page" : s.left,
                               book.name, -0.25 * book.w, 0, book.d, double(i) * 0.0005 + 0.002);
    // The first left page turns in only if the book starts closed; in an open book it simply lies
    // there.
    const bool turnsIn = i > 0 || book.hasOpens;
    if (turnsIn && A + T / 2 > 0) left.members.emplace_back("appear", numberValue(A + T / 2));
    if (hasNext && N > 0) left.members.emplace_back("disappear", numberValue(N + T));
    // The fold is timed to begin half a turn before the spread, while the card is still hidden, so
    // that the page is already raised when it appears. For a spread at 4 with T = 1.2 it runs from
    // 3.4 and is let down from 4.6. Near the start of the scene the beginning is held at 0.
    if (turnsIn) left.members.emplace_back("motion", openMotion("right", std::max(A - T / 2, 0.0), A + T / 2, T / 2));
    cards.items.push_back(std::move(left));
  }
}

// Adds a small card for each tab that waits under the page edge and marches outwards at its time.
void addPullTabs(World& m, const JsonValue& b, const Book& book, const std::vector<BookSpread>& spreads,
                 JsonValue& cards) {
  const JsonValue* list = b.find("pullTabs");
  if (!list || list->kind != JsonList) return;
  for (std::size_t k = 0; k < list->items.size(); ++k) {
    const JsonValue& e = list->items[k];
    const std::string path = std::string(kBook) + ".pullTabs[" + std::to_string(k) + "]";
    if (e.kind != JsonObject) {
      addError(m, path, "should be { \"spread\", \"at\": time, \"side\": \"right\", \"by\": 0.08 }");
      continue;
    }
    warnUnknownKeys(m, e, path, keys::kPullTab);
    std::string spread, side = "right";
    double at = 0, by = 0.07, across = 0;
    readText(m, e, "spread", spread, path);
    readTime(m, e, "at", at, path);
    readText(m, e, "side", side, path);
    readNumber(m, e, "by", by, path, 0.01, 1);
    readNumber(m, e, "across", across, path, -1, 1);
    // A tab that names no known spread stays with the first one.
    std::size_t S = 0;
    // Searched from the end, so that of two spreads with the same name the later is taken;
    // timeCardsOnSpreads does the same.
    for (std::size_t i = spreads.size(); i-- > 0;)
      if (spreads[i].name == spread) {
        S = i;
        break;
      }
    // Any side other than "left" counts as right.
    const double sign = side == "left" ? -1 : 1;
    // The tab starts 0.01 inside the outer edge, and across runs from -1 to 1 over 0.4 of the
    // depth each way. On a 1.2 by 0.8 book that is 0.59 across and at most 0.32 from the middle.
    const double tx = sign * (book.w / 2 - 0.01), tz = across * 0.4 * book.d;
    // The lift of 0.001 is below the lowest page's 0.002, which puts the tab under the paper.
    JsonValue card = lyingCard(book.name + " pull tab " + std::to_string(k + 1), book.name + " cover", book.name, tx,
                               tz, 0.06 * book.d, 0.001);
    card.members.emplace_back(
        "march", JsonValue(Members{{"path", JsonValue(std::vector<JsonValue>{pair(tx, tz), pair(tx + sign * by, tz)})},
                                   {"start", numberValue(at)},
                                   {"end", numberValue(at + 0.6)}}));
    // Shown only once the turn to its spread is over, and gone as the next turn begins, so that no
    // tab sticks out of a moving page.
    if (spreads[S].at > 0) card.members.emplace_back("appear", numberValue(spreads[S].at + book.T));
    if (S + 1 < spreads.size() && spreads[S + 1].at > 0) card.members.emplace_back("disappear", numberValue(spreads[S + 1].at));
    cards.items.push_back(std::move(card));
  }
}

// Gives each card with a "page" its surface, entrance and times from that spread. The book's own
// cards carry no "page" and are passed over.
void timeCardsOnSpreads(World& m, const Book& book, const std::vector<BookSpread>& spreads, JsonValue& cards) {
  for (JsonValue& card : cards.items) {
    const JsonValue* page = card.find("page");
    if (!page || page->kind != JsonText) continue;
    std::size_t found = spreads.size();
    for (std::size_t i = spreads.size(); i-- > 0;)
      if (spreads[i].name == page->text) {
        found = i;
        break;
      }
    if (found == spreads.size()) {
      addError(m, "stage.cards: \"" + printableText(page->text) + "\"", "isn't one of the book's spreads");
      continue;
    }
    const double A = spreads[found].at;
    const bool hasNext = found + 1 < spreads.size();
    const double N = hasNext ? spreads[found + 1].at : 0;
    const JsonValue* at = card.find("at");
    // Worked out before any key is added, since adding members can move the ones that at and page
    // point to. A card without a usable "at" counts as being on the left.
    const bool rightPage =
        at && at->kind == JsonList && !at->items.empty() && at->items[0].kind == JsonNumber && at->items[0].number > 0;
    // A key already written on the card wins over the book's timing.
    const auto add = [&card](const char* key, JsonValue value) {
      if (!card.find(key)) card.members.emplace_back(key, std::move(value));
    };
    add("on", text(book.name));
    if (A > 0)
      add("appear", numberValue(A + 0.9 * book.T));
    else if (book.hasOpens)
      add("appear", numberValue(book.opens + 0.9 * book.T));
    add("entrance", text("popup"));
    // The card is flat by 0.05 seconds before the turn. One on the right goes just after the page
    // starts to lift; one on the left can wait until the new page is coming down over it. For a
    // turn at 8 with T = 1.2: down from 7.55 to 7.95, then gone at 8.05 or 8.9.
    if (hasNext && N > 0) {
      add("lieDown", JsonValue(Members{{"at", numberValue(N - 0.45)}, {"seconds", numberValue(0.4)}}));
      add("disappear", numberValue(rightPage ? N + 0.05 : N + 0.75 * book.T));
    }
  }
}

}  // namespace

// Returns a copy of the stage with the book written out as plain surfaces and cards. Pieces go
// into target, messages into m, and spread names are appended for the caller. Without a usable
// book or a surface under it, the copy is returned as it was.
JsonValue readBook(World& m, World& target, const JsonValue& stage, std::vector<std::string>& spreadNames) {
  JsonValue out = stage;
  const JsonValue* b = stage.find("book");
  if (!b) return out;
  if (b->kind != JsonObject) {
    addError(m, kBook, "should be { \"on\": \"desk\", \"at\": [x, back], \"size\": [w, d], \"spreads\": [ ... ] }");
    return out;
  }
  Book book;
  readBookKeys(m, *b, book);
  bool found = false;
  double sx = 0, sz = 0, sh = 0;
  // The search doesn't stop at a match, so a later surface of the same name overrides the values
  // it gives.
  if (const JsonValue* surfaces = stage.find("surfaces"); surfaces && surfaces->kind == JsonList)
    for (const JsonValue& e : surfaces->items) {
      const JsonValue* name = e.find("name");
      if (!name || name->kind != JsonText || name->text != book.on) continue;
      found = true;
      if (const JsonValue* x = e.find("x"); x && x->kind == JsonNumber) sx = x->number;
      if (const JsonValue* z = e.find("z"); z && z->kind == JsonNumber) sz = z->number;
      if (const JsonValue* h = e.find("height"); h && h->kind == JsonNumber) sh = h->number;
    }
  if (!found) {
    addError(
        m, std::string(kBook) + ".on",
        "\"" + printableText(book.on) + "\" isn't one of the stage's surfaces (the desk or table the book lies on)");
    return out;
  }
  // Further back means a smaller z, hence the minus.
  const double bx = sx + book.atX, bz = sz - book.atBack;
  addBookPiece(target, book.name + " page", book.deduv, book);
  addBookPiece(target, book.name + " cover", book.cover, book);
  JsonValue& surfaces = listMember(out, "surfaces");
  // Three layers at rising heights: the cover, a little larger so that its rim shows round the
  // pages, then the pages, then an undrawn surface.
  JsonValue cover = surface(book.name + " cover", bx, bz, sh + 0.004, 1.05 * book.w, 1.08 * book.d);
  cover.members.emplace_back("color", text(colourText(book.cover)));
  cover.members.emplace_back("crinkle", numberValue(0.05));
  JsonValue pages = surface(book.name + " pages", bx, bz, sh + 0.012, book.w, book.d);
  pages.members.emplace_back("color", text(colourText(book.deduv)));
  pages.members.emplace_back("crinkle", numberValue(0.05));
  // This one carries the book's plain name, which is what the page cards, tabs and spread cards
  // give as their "on".
  JsonValue own = surface(book.name, bx, bz, sh + 0.016, book.w, book.d);
  own.members.emplace_back("shown", JsonValue(false));
  if (surfaces.kind == JsonList) {
    surfaces.items.push_back(std::move(cover));
    surfaces.items.push_back(std::move(pages));
    surfaces.items.push_back(std::move(own));
  }
  std::vector<BookSpread> spreads;
  // With no spread the closed stack of surfaces stays on the stage, but no cards are added.
  if (!readSpreads(m, *b, book, spreads)) return out;
  for (const BookSpread& s : spreads) spreadNames.push_back(s.name);
  JsonValue& cards = listMember(out, "cards");
  if (cards.kind != JsonList) return out;
  addPageCards(book, spreads, cards);
  // A closed book has its cover over the right-hand page. It folds about the spine when the book
  // opens and goes at half a turn, just as a right page does.
  if (book.hasOpens)
    cards.items.push_back([&] {
      JsonValue c =
          lyingCard(book.name + " front cover", book.name + " cover", book.name, 0.25 * book.w, 0, book.d, 0.006);
      c.members.emplace_back("disappear", numberValue(book.opens + book.T / 2));
      c.members.emplace_back("motion", openMotion("left", book.opens, -1, book.T / 2));
      return c;
    }());
  addPullTabs(m, *b, book, spreads, cards);
  timeCardsOnSpreads(m, book, spreads, cards);
  return out;
}

}  // namespace deduv
