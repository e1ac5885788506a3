// The pieces step: every item of "pieces" read in a fixed order of keys
// into Piece records. Drawings and figures go to their own readers; paths
// ("from" / "to") are set aside here and read by the camera step, once the
// stops they run between are known.
#include "scene/pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scene/drawing_reader.h"
#include "figure_steps.h"
#include "scene/fields.h"
#include "scene/looks.h"
#include "scene/piece_parts.h"
#include "scene/scene.h"
#include "scene/times.h"

namespace deduv {

bool readPictureAndFrames(World& w, const JsonValue& item, const std::string& P, Piece& piece);  // frames.cpp
void checkPictureFile(World& w, const std::string& P, Piece& piece,
                      std::vector<std::pair<std::string, bool>>& folders);  // frames.cpp

namespace {

const KeyNames kPieceKeys{keys::kPiece};

bool isDrawing(const JsonValue& item) {
  // Each key a literal of its own, so find's mask bit is worked out at
  // compile time: most items have none of them.
  if (item.find("strokes") || item.find("svg") || item.find("write") || item.find("dimension") ||
      item.find("callout") || item.find("hatch") || item.find("titleBlock") || item.find("build") ||
      item.find("labels") || item.find("chart") || item.find("counter") || item.find("flow") || item.find("myth") ||
      item.find("system"))
    return true;
  const JsonValue* arrow = item.find("arrow");
  return arrow && arrow->kind != JsonBool;
}

// Step 6 of the text settings: "letters", "font", "textScale" and the check
// that letters belong to a text.
void readTextSettings(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  const bool hasText = item.find("text") != nullptr;
  if (const JsonValue* l = item.find("letters")) {
    if (l->kind == JsonObject) {
      piece.letters = true;
      const ObjectPath lp(P, "letters");
      static const KeyNames kLetterKeys{keys::kLetters};
      warnUnknownKeys(w, *l, lp, kLetterKeys);
      readNumber(w, *l, "sizeVariation", piece.sizeVariation, lp, 0, 1);
      readNumber(w, *l, "spacing", piece.spacing, lp, -0.3, 1);
      readNumber(w, *l, "wordSpacing", piece.wordSpacing, lp, 0, 2);
      readNumber(w, *l, "mess", piece.mess, lp, 0, 1);
      readNumber(w, *l, "jitter", piece.jitter, lp, 0, 2);
      readNumber(w, *l, "stagger", piece.stagger, lp, 0, 12);
      readNumber(w, *l, "bounce", piece.bounce, lp, 0, 1.5);
      readNumber(w, *l, "popStopMotion", piece.popStopMotion, lp, 1, 12);
      readNumber(w, *l, "rouletteSpeed", piece.rouletteSpeed, lp, 1, 8);
      double shuffle = 0;
      if (readNumber(w, *l, "shuffle", shuffle, lp, 0, 50)) piece.shuffle = int32_t(std::round(shuffle));
      readBool(w, *l, "roulette", piece.roulette, lp);
      std::string lineUp;
      if (readText(w, *l, "lineUp", lineUp, lp)) {
        if (lineUp == "baseline") piece.lineUp = 0;
        else if (lineUp == "centre" || lineUp == "center") piece.lineUp = 1;
        else if (lineUp == "jumble") piece.lineUp = 2;
        else addError(w, lp.text() + ".lineUp", "should be \"baseline\", \"centre\" or \"jumble\"");
      }
    } else {
      readBool(w, item, "letters", piece.letters, P);
    }
  }
  std::string font;
  if (readText(w, item, "font", font, P)) {
    if (font == "serif") piece.font = 0;
    else if (font == "sans") piece.font = 1;
    else if (font == "mono") piece.font = 2;
    else addError(w, P + ".font", "should be \"serif\", \"sans\" or \"mono\"");
    if (!hasText) addError(w, P + ".font", "only a text piece has a font");
  }
  readNumber(w, item, "textScale", piece.textScale, P, 0.3, 2);
  if (piece.letters && !hasText) addError(w, P + ".letters", "only a text piece can be in letters");
}

// "caption": false makes a free text; a name links the text to a picture.
void readCaption(World& w, const JsonValue& item, const std::string& P, Piece& piece, std::string& linkName) {
  const JsonValue* c = item.find("caption");
  if (!c) return;
  if (!item.find("text")) {
    addError(w, P + ".caption", "only a text piece can be a caption");
    return;
  }
  if (c->kind == JsonBool && !c->boolean) piece.freeText = true;
  else if (c->kind == JsonText && !c->text.empty()) linkName = c->text;
  else
    addError(w, P + ".caption",
             "should be the name of the picture this text belongs to, or false (free text, keeps its own timing)");
}

// One piece per non-empty line. The lines are counted and the budget asked
// before anything is copied, so a text of a million lines costs a scan.
bool appendTextLines(World& w, const JsonValue& item, const std::string& P, Piece& piece,
                     const CaptionDefaults& captions, PieceBudget& budget) {
  if (!piece.freeText) {
    piece.captionStyle = captions.style;
    piece.tape = captions.tape;
    piece.tapeAt = captions.tapeAt;
    piece.captionColor = captions.colour;
  }
  readCaptionStyle(w, item, P, piece.captionStyle, piece.tape, piece.tapeAt, piece.captionColor);
  if (w.look == "whiteboard") piece.captionStyle = 0;
  std::string whole = std::move(piece.text);
  piece.text.clear();
  std::size_t lineCount = 0, shown = 0, longest = 0, length = 0;
  const auto endLine = [&] {
    ++lineCount;
    if (length) ++shown;
    longest = std::max(longest, length);
    length = 0;
  };
  for (const char c : whole) {  // a byte at a time: lines may be a byte long
    if (c == '\n') endLine();
    else ++length;
  }
  endLine();
  // Each line's piece carries the rest of the record again; the texts
  // together are at most the whole text.
  const std::uint64_t bytes = shown * pieceBytes(piece) + (shown ? whole.size() : 0);
  if (!budget.take(w, P, shown, bytes, "one per line of its text")) return false;
  piece.longestLine = int32_t(longest);  // the file is at most 64 MB
  // The record becomes the first line, at the list's end (where it was
  // read, unless read aside), and each later line a copy of it (made before
  // its own text is set), in line order. A text of blank lines makes none.
  const bool listed = !w.pieces.empty() && &w.pieces.back() == &piece;
  if (shown == 0) {
    if (listed) w.pieces.pop_back();
    return true;
  }
  if (!listed) w.pieces.push_back(std::move(piece));
  const std::size_t at = w.pieces.size() - 1;
  w.pieces[at].lineCount = int32_t(lineCount);
  const int32_t seed = w.pieces[at].flat.seed;
  std::size_t k = 0, made = 0, firstStart = 0, firstEnd = 0, firstLine = 0;
  for (std::size_t start = 0;; ++k) {
    const std::size_t nl = whole.find('\n', start);
    const std::size_t end = nl == std::string::npos ? whole.size() : nl;
    if (end > start && made++ == 0) {
      firstStart = start, firstEnd = end, firstLine = k;
    } else if (end > start) {
      Piece& copy = w.pieces.emplace_back(w.pieces[at]);
      copy.text.assign(whole, start, end - start);
      copy.line = int32_t(k);
      copy.flat.seed = seed + int32_t(k);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // A short text's first line keeps the whole text's buffer, cut down in
  // place: an allocation fewer a text. Only while the room it keeps past
  // its line is small (a cache line at most).
  Piece& first = w.pieces[at];
  constexpr std::size_t kMostSpare = 64;
  if (whole.size() - (firstEnd - firstStart) <= kMostSpare) {
    whole.erase(firstEnd).erase(0, firstStart);
    first.text = std::move(whole);
  } else {
    first.text.assign(whole, firstStart, firstEnd - firstStart);
  }
  first.line = int32_t(firstLine);
  first.flat.seed = seed + int32_t(firstLine);
  return true;
}

// The list's room was last written long ago (the memory is the allocator's,
// reused): the room the next item's pieces go in (a text makes one per
// line) is asked for while this one is read. Only a hint.
void prefetchRoom(const PieceList& pieces) {
  constexpr std::size_t kLine = 64, kAhead = 3;
  const std::size_t free = pieces.capacity() - pieces.size();
  const std::size_t bytes = std::min(free, kAhead) * sizeof(Piece);
  const char* at = reinterpret_cast<const char*>(pieces.data() + pieces.size());
  for (std::size_t off = 0; off < bytes; off += kLine) __builtin_prefetch(at + off, 1);
}

// The next item's keys are read first thing (its kind is told by which it
// has), one member a cache line, last touched when the file was read: its
// members are asked for while this item is read. Only a hint.
void prefetchMembers(const JsonValue& item) {
  constexpr std::size_t kLine = 64, kMost = 16;
  const std::size_t count = std::min<std::size_t>(item.members.size(), kMost);
  const char* at = reinterpret_cast<const char*>(item.members.data());
  for (std::size_t off = 0; off < count * sizeof(item.members[0]); off += kLine) __builtin_prefetch(at + off);
}

// Drops the record read in place at the end of the list unless told it
// was kept (list set to null).
struct UnlistedRecord {
  PieceList* list;
  explicit UnlistedRecord(PieceList* listed) : list(listed) {}
  UnlistedRecord(const UnlistedRecord&) = delete;
  UnlistedRecord& operator=(const UnlistedRecord&) = delete;
  ~UnlistedRecord() {
    if (list) list->pop_back();
  }
};

// Room for the pieces the texts and pictures make (one per line of a text),
// so the list is not moved as it grows. Counted as the budget counts: an item past it
// makes none, nor do the items after it.
void reservePieces(World& w, const JsonValue& pieces) {
  std::size_t expected = 0;
  for (const JsonValue& item : pieces.items) {
    if (item.kind != JsonObject) continue;
    const JsonValue* text = item.find("text");
    const std::size_t room = kMaxWorldPieces - expected;
    std::size_t makes = std::size_t(item.find("picture") != nullptr);
    if (text && text->kind == JsonText) {
      const std::string& t = text->text;
      makes = 1;
      for (std::size_t nl = t.find('\n'); nl != std::string::npos && makes <= room; nl = t.find('\n', nl + 1))
        ++makes;  // counted no further than the room left
    }
    if (makes > room) break;
    expected += makes;
  }
  const std::size_t most = std::min<std::size_t>(kMaxWorldPieces, kMaxScenePieceBytes / sizeof(Piece));
  // A large list's room comes in 2 MB pages, kept for the next read (PieceList).
  w.pieces.reserve(w.pieces.size() + std::min(expected, most));
}

}  // namespace

PieceReading readPieces(World& w, const JsonValue& root, const CaptionDefaults& captions) {
  PieceReading out;
  const JsonValue* pieces = root.find("pieces");
  if (!pieces) return out;
  if (pieces->kind != JsonList) {
    addError(w, "pieces", "should be a list [ ... ]");
    return out;
  }
  const bool whiteboard = w.look == "whiteboard";
  const bool hasStage = root.find("stage") || root.find("stages");
  reservePieces(w, *pieces);
  PieceBudget budget;
  std::vector<std::pair<std::string, bool>> pictureFolders;  // folders looked up, and found or not
  for (std::size_t i = 0; i < pieces->items.size(); ++i) {
    const JsonValue& item = pieces->items[i];
    prefetchRoom(w.pieces);
    if (i + 1 < pieces->items.size()) prefetchMembers(pieces->items[i + 1]);
    char room[40];
    const std::string_view base = indexedPath(room, "pieces", int64_t(i));
    if (item.kind != JsonObject) {
      addError(w, std::string(base), "should be an object { ... }");
      continue;
    }
    std::string name;
    std::string P;
    if (const JsonValue* n = item.find("name"); n && n->kind == JsonText && !n->text.empty()) {
      name = n->text;
      P = namedPath(base, n->text);
    } else {
      name = "piece " + std::to_string(i + 1);
      P = base;
    }
    const bool hasFromTo = item.find("from") || item.find("to");
    if (isDrawing(item) && !hasFromTo) {
      readDrawingPiece(w, item, P, int32_t(i), name);
      continue;
    }
    if (hasFromTo) {
      if (item.find("picture") || item.find("text")) {
        addError(w, P, "a path (\"from\" / \"to\") can't also have a \"picture\" or \"text\"");
      } else {
        out.pathItems.push_back({&item, P, int32_t(i), std::move(name)});
      }
      continue;
    }
    // The record is read in place at the list's end, and dropped from it
    // when the item turns out to make no piece. An object's record is read
    // aside: its parts are listed instead of it.
    std::optional<Piece> aside;
    const bool isFigure = item.find("figure") != nullptr;
    Piece& piece = isFigure || item.find("parts") ? aside.emplace() : w.pieces.emplace_back();
    UnlistedRecord unlisted(aside ? nullptr : &w.pieces);
    piece.index = int32_t(i);
    piece.name = std::move(name);
    warnUnknownKeys(w, item, P, kPieceKeys);
    readTextSettings(w, item, P, piece);
    if (item.find("travel")) out.travelItems.push_back({&item, P, int32_t(i), piece.name});
    std::string captionName;
    readCaption(w, item, P, piece, captionName);
    readText(w, item, "picture", piece.picture, P);
    readText(w, item, "text", piece.text, P);

    if (item.find("emoji")) {
      if (!readEmojiStep(w, item, P, piece)) continue;
    } else if (item.find("animate") || item.find("play") || item.find("holdFrame") || item.find("tone")) {
      addWarning(w, P, "\"animate\", \"play\", \"holdFrame\" and \"tone\" are for emoji (a frames piece uses \"loop\")");
    }
    if (item.find("stamp")) readStampStep(w, item, P, piece);
    if (item.find("shape") && !readShapeStep(w, item, P, piece)) continue;
    DrawnObject object;
    std::optional<Figure> figure;  // made only for a figure: most items aren't
    if (isFigure) {
      if (!readFigurePiece(w, item, P, hasStage, piece, object, figure.emplace())) continue;
    } else if (item.find("parts") && !readPartsStep(w, item, P, piece, object)) {
      continue;
    }
    if (!readPictureAndFrames(w, item, P, piece)) continue;

    if (piece.picture.empty() && piece.text.empty()) {
      addError(w, P, "needs a \"picture\" (file name) or a \"text\"");
      continue;
    }
    if (!piece.picture.empty() && !piece.text.empty()) {
      addError(w, P, "has both \"picture\" and \"text\"; use one per piece");
      continue;
    }
    if (!piece.picture.empty() && piece.animation != 2 && !piece.hasOutline && !piece.madePicture)
      checkPictureFile(w, P, piece, pictureFolders);

    readNumber(w, item, "textSize", piece.textSize, P, 0.002, 1, " (screen widths)");
    piece.hasColor = readColour(w, item, "color", piece.color, P);
    readNumber(w, item, "x", piece.x, P, -1000, 1000, " (screens)");
    readNumber(w, item, "y", piece.y, P, -1000, 1000, " (screens)");
    readNumber(w, item, "size", piece.size, P, 0.001, 100, " (screen widths)");
    readNumber(w, item, "rotation", piece.flat.rotation, P, -3600, 3600, " (degrees)");
    readNumber(w, item, "depth", piece.flat.depth, P, -50, 5,
               " (0 = on the sheet; above 0 nearer the camera, below 0 farther)");

    FlatItem& f = piece.flat;
    f.lift = whiteboard ? 0 : 0.5;
    f.kind = whiteboard ? 1 : 0;
    f.enterFrames = f.exitFrames = 0.5;
    f.enter = 0;
    f.foldMode = w.fold;

    if (readTime(w, item, "appear", piece.appear, P)) f.enter = whiteboard ? 7 : 5;
    readEntrance(w, item, "entrance", f.enter, f.enterFrames, P, f.foldIn, f.foldInPace);
    if (item.find("entrance") && !item.find("appear"))
      addWarning(w, P, "has an \"entrance\" but no \"appear\" time, so it's there from the start");
    if (readTime(w, item, "disappear", piece.disappear, P)) f.exit = 0;
    readEntrance(w, item, "exit", f.exit, f.exitFrames, P, f.foldOut, f.foldOutPace);
    if (piece.appear >= 0 && piece.disappear >= 0 && piece.appear >= piece.disappear)
      addError(w, P,
               "disappears (" + secondsText(piece.disappear) + ") before it appears (" + secondsText(piece.appear) +
                   ")");
    readPieceDeduv(w, item, P, f);
    if (whiteboard) f.overshoot = 0.15;
    f.seed = int32_t(i) * 7 + 3;
    const bool isText = !piece.text.empty();
    const bool isObject = !isText && !object.parts.empty();
    const bool fits = isText     ? appendTextLines(w, item, P, piece, captions, budget)
                      : isObject ? expandParts(w, item, P, piece, object, budget, isFigure)
                                 : budget.take(w, P, 1, pieceBytes(piece), "");
    if (!fits) break;
    if (!aside) unlisted.list = nullptr;  // listed for good (a text's lines are listed already)
    if (!captionName.empty()) out.captionLinks.push_back({int32_t(i), std::move(captionName), std::move(P)});
    if (aside && !isText && !isObject) w.pieces.push_back(std::move(piece));
    if (isFigure && isObject) {
      finishFigure(w, piece, object, *figure);
      w.figures.push_back(std::move(*figure));
    }
  }
  return out;
}

bool shownAt(double appear, double disappear, double t) {
  return (appear < 0 || appear <= t) && (disappear < 0 || disappear > t);
}

}  // namespace deduv
