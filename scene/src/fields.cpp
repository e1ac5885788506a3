/*
 * Reads single values out of parsed JSON, records errors and warnings on the World, and builds the
 * texts those messages carry. The read functions share one contract: true means the output was
 * written, while false leaves it as it was. A value of the wrong kind or range adds an error
 * before the false; a reader that looks its key up itself returns false for an absent key without
 * a word, so the caller's default stands. Key checks compare an object's members with a list of
 * allowed names and suggest the nearest one by edit distance.
 */
#include "scene/fields.h"
#include "shared_helpers.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/printable.h"

namespace deduv {
namespace {

// printf into a string as long as the result needs.
std::string format(const char* fmt, ...) {
  // Formats twice: the first call has no buffer and only measures, the second writes. The first
  // call uses up args, so the second needs its own copy, made before either runs.
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    // One byte more than the text, because vsnprintf also writes a closing zero; the last resize
    // takes it off again. A length of zero or an error code leaves the string empty.
    out.resize(std::size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(std::size_t(n));
  }
  va_end(again);
  return out;
}

// "path: message", put together in one allocation.
std::string problemLine(const std::string& path, const std::string& message) {
  // With no path the message stands alone, without a leading ": ".
  if (path.empty()) return message;
  std::string line;
  line.reserve(path.size() + 2 + message.size());
  line.append(path).append(": ").append(message);
  return line;  // by name: returning append's reference would copy it
}

}  // namespace

// Only appends the line: the caller goes on running and must itself return false or fall back.
void addError(World& world, const std::string& path, const std::string& message) {
  world.errors.push_back(problemLine(path, message));
}

void addWarning(World& world, const std::string& path, const std::string& message) {
  world.warnings.push_back(problemLine(path, message));
}

// Unlike addError, nothing is put between the parts: the caller brings its own path, colon and
// spaces.
void addErrorLine(World& world, std::initializer_list<std::string_view> parts) {
  world.errors.push_back(joinText(parts));
}

void addWarningLine(World& world, std::initializer_list<std::string_view> parts) {
  world.warnings.push_back(joinText(parts));
}

// "camera" and "x" give "camera.x"; an empty object path gives just "x", so keys at the top level
// have no leading dot.
std::string keyPath(std::string_view objectPath, std::string_view key) {
  std::string path;
  path.reserve(objectPath.size() + 1 + key.size());
  if (!objectPath.empty()) path.append(objectPath).append(1, '.');
  path.append(key);
  return path;
}

// Both limits are inclusive. The unit is joined straight onto "number", so it must bring its own
// leading space, be "" for none, and not be null.
bool readNumberValue(World& world, const JsonValue& value, std::string_view key, double& out,
                     const ObjectPath& objectPath, double min, double max, const char* unit) {
  const JsonValue* v = &value;
  if (v->kind != JsonNumber) {
    addError(world, objectPath.keyPathTo(key), std::string("should be a number") + unit + ", not " + v->kindName());
    return false;
  }
  // Written so that nan and inf are refused too.
  if (!(v->number >= min && v->number <= max)) {
    addError(world, objectPath.keyPathTo(key),
             numberText(v->number) + " is out of range (" + numberText(min) + " to " + numberText(max) + ")");
    return false;
  }
  out = v->number;
  return true;
}

bool readTextValue(World& world, const JsonValue& value, std::string_view key, std::string& out,
                   const ObjectPath& objectPath) {
  const JsonValue* v = &value;
  if (v->kind != JsonText) {
    addError(world, objectPath.keyPathTo(key), std::string("should be text in quotes, not ") + v->kindName());
    return false;
  }
  out = v->text;
  return true;
}

// Takes JSON's own true and false: 0, 1 or "true" in quotes are of another kind and get the error.
bool readBoolValue(World& world, const JsonValue& value, std::string_view key, bool& out,
                   const ObjectPath& objectPath) {
  const JsonValue* v = &value;
  if (v->kind != JsonBool) {
    addError(world, objectPath.keyPathTo(key), std::string("should be true or false, not ") + v->kindName());
    return false;
  }
  out = v->boolean;
  return true;
}

// Splits six hexadecimal digits into red, green and blue from 0 to 1: "#ff8000" becomes 0xff8000,
// then 255/255, 128/255 and 0/255. It reports nothing itself, so callers decide whether a failure
// is an error.
bool parseHexColour(const std::string& text, std::array<double, 3>& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  // As "%6x": leading hexadecimal digits, at least one.
  unsigned value = 0;
  int digits = 0;
  for (std::size_t i = 1; i < 7 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
    // The letter is already in lower case and digits sort before letters, so one comparison tells
    // them apart: 'b' gives 98 - 97 + 10 = 11.
    value = value * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  // The loop stops at the first character that is no digit, so "#zzzzzz" ends here with none read,
  // while "#12zzzz" goes on with the value 0x12.
  if (digits == 0) return false;
  out = {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
  return true;
}

// Takes two forms. A text that is no colour falls through to the list test, which its kind fails,
// so every refusal ends in the same message.
bool readColourValue(World& world, const JsonValue& value, std::string_view key, std::array<double, 3>& out,
                     const ObjectPath& objectPath) {
  const JsonValue* v = &value;
  if (v->kind == JsonText && parseHexColour(v->text, out)) return true;
  if (v->kind == JsonList && v->items.size() == 3 && std::all_of(v->items.begin(), v->items.end(), isFiniteNumber)) {
    // List values outside the range are pulled in rather than refused: [2, -1, 0.5] is read as 1,
    // 0, 0.5.
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(v->items[i].number, 0.0, 1.0);
    return true;
  }
  addError(world, objectPath.keyPathTo(key), "should be a colour like \"#f4efe4\" (or [r, g, b] from 0 to 1)");
  return false;
}

// An absent key and a bad value both return false; only the bad one leaves an error. The
// description completes the sentence "should be ...".
bool readNumberPair(World& world, const JsonValue& object, std::string_view key, double& outA, double& outB,
                    const ObjectPath& objectPath, const std::string& description) {
  const JsonValue* v = object.find(key);
  if (!v) return false;
  if (v->kind != JsonList || v->items.size() != 2 || !isFiniteNumber(v->items[0]) || !isFiniteNumber(v->items[1])) {
    addError(world, objectPath.keyPathTo(key), "should be " + description);
    return false;
  }
  outA = v->items[0].number;
  outB = v->items[1].number;
  return true;
}

bool readNumberPair(World& world, const JsonValue& object, std::string_view key, double& outA, double& outB,
                    const ObjectPath& objectPath, const std::string& description, double min, double max) {
  // Read into copies first, so that a good first number isn't kept when the second turns out to be
  // out of range.
  double a = outA, b = outB;
  if (!readNumberPair(world, object, key, a, b, objectPath, description)) return false;
  // These comparisons would let nan through, but the plain overload has already refused numbers
  // that aren't finite.
  for (const double x : {a, b}) {
    if (x < min || x > max) {
      addError(world, objectPath.keyPathTo(key),
               numberText(x) + " is out of range (" + numberText(min) + " to " + numberText(max) + ")");
      return false;
    }
  }
  outA = a;
  outB = b;
  return true;
}

bool readStagePoint(World& world, const JsonValue& object, std::string_view key, std::array<double, 3>& out,
                    const ObjectPath& objectPath) {
  const JsonValue* v = object.find(key);
  if (!v) return false;
  if (v->kind != JsonList || v->items.size() != 3 || !std::all_of(v->items.begin(), v->items.end(), isFiniteNumber)) {
    addError(world, objectPath.keyPathTo(key), "should be [x, y, z] (stage units: x right, y up, z towards the audience)");
    return false;
  }
  for (int i = 0; i < 3; ++i) out[i] = v->items[i].number;
  return true;
}

// Takes a number as it is, or a text naming an entry of the world's data. The path comes ready
// made, since the value may sit somewhere that has no key of its own.
bool readDataNumber(World& world, const JsonValue& value, const std::string& path, double& out) {
  if (value.kind == JsonNumber) {
    if (!std::isfinite(value.number)) {
      addError(world, path, "should be a finite number, not " + numberText(value.number));
      return false;
    }
    out = value.number;
    return true;
  }
  if (value.kind == JsonText) {
    // One leading '=' is dropped, so "=speed" and "speed" look up the same entry.
    const std::string name = !value.text.empty() && value.text[0] == '=' ? value.text.substr(1) : value.text;
    const auto it = world.data.find(name);
    if (it == world.data.end()) {
      addError(world, path, "\"" + name + "\" isn't a number in the world's \"data\"");
      return false;
    }
    out = it->second;
    return true;
  }
  addError(world, path, "should be a number, or the name of a number in the world's \"data\"");
  return false;
}

// Says nothing on failure: a null object, an absent key, another kind and a number that isn't
// finite all give the fallback. Use readNumberValue where the user should hear of a mistake.
double numberOr(const JsonValue* object, std::string_view key, double fallback) {
  if (!object) return fallback;
  const JsonValue* v = object->find(key);
  return v && isFiniteNumber(*v) ? v->number : fallback;
}

// Appends to what the list already holds and skips items that aren't text without a warning.
void textList(const JsonValue* object, std::string_view key, std::vector<std::string>& out) {
  if (!object) return;
  const JsonValue* v = object->find(key);
  if (!v || v->kind != JsonList) return;
  for (const JsonValue& item : v->items)
    if (item.kind == JsonText) out.push_back(item.text);
}

// Makes a text fit for a message by spelling control letters as escapes. Plain ASCII comes back
// unchanged, backslashes and quotes included, so the result can't be turned back into the original
// with certainty.
std::string printableText(const std::string& text) {
  // Most texts are plain ASCII: a copy.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7f;
      }))
    return text;
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const platform::TextLetter letter = platform::letterAt(text, i);
    if (!letter.control) {
      out.append(text, i, letter.size);
    } else if (text[i] == '\n') {
      out += "\\n";
    } else if (text[i] == '\r') {
      out += "\\r";
    } else if (text[i] == '\t') {
      out += "\\t";
    } else if (letter.utf8) {
      platform::appendUnicodeEscape(out, letter.code);  // as JSON writes the letter
    } else {
      // A byte that is no UTF-8 has no JSON spelling.
      const unsigned char b = static_cast<unsigned char>(text[i]);
      // Two digits, high half first: byte 0xe9 splits into 14 and 9 and is shown as \xe9.
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    // Steps over the whole letter, not one byte; the loop ends only because each letter has a size
    // of at least 1.
    i += letter.size;
  }
  return out;
}

// Puts one '?' for each control letter, however many bytes it has, where printableText would spell
// it out and make the text longer.
std::string oneLineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const platform::TextLetter letter = platform::letterAt(text, i);
    if (letter.control) out += '?';
    else out.append(text, i, letter.size);
    i += letter.size;
  }
  return out;
}

// The result may be shorter than maxBytes but not longer. In "aéb" the é takes bytes 1 and 2; a
// cut at 2 falls on its second byte, backs off to 1 and leaves "a".
std::string cutAtLetter(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[cut] is the first byte left out, and exists because the text is longer than maxBytes. If
  // it continues a letter, that letter began earlier and has to go whole.
  std::size_t cut = maxBytes;
  // Back off over continuation bytes to the start of the letter cut in two.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return text.substr(0, cut);
}

namespace {
// In bytes, not letters. isPlainName and namedPath share it, so a name that passes as plain needs
// neither escaping nor cutting.
constexpr std::size_t kShownName = 64;
}  // namespace

bool isPlainName(const std::string& name) {
  return name.size() <= kShownName && std::all_of(name.begin(), name.end(), [](char c) {
           const unsigned char b = static_cast<unsigned char>(c);
           return b >= 0x20 && b < 0x7f;
         });
}

// Base pieces and name sun give pieces ("sun"). Longer or unusual names take the slower ways
// below.
std::string namedPath(std::string_view base, const std::string& name) {
  constexpr std::size_t kShown = kShownName;
  // Every named item has its path made, most with a short name of plain
  // bytes: put together in one allocation, with no copy of the name.
  if (isPlainName(name)) {
    std::string path;
    // The 5 is the fixed text around the name: three characters before it and two after.
    path.reserve(base.size() + name.size() + 5);
    path.append(base).append(" (\"").append(name).append("\")");
    return path;
  }
  if (name.size() <= kShown) return std::string(base) + " (\"" + printableText(name) + "\")";
  // Cut first and escaped afterwards, so no escape is split; the shown text can therefore be
  // longer than the limit.
  return std::string(base) + " (\"" + printableText(cutAtLetter(name, kShown)) + "...\")";
}

std::string joinText(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  // Made at its size once, then each part copied in: no capacity check a part.
  std::string out(size, '\0');
  char* at = out.data();
  for (const std::string_view part : parts) {
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return out;
}

// Counts the fewest insertions, deletions and replacements that turn a into b, keeping a single
// row of the usual table: row[j] is the distance from a's first i letters to b's first j.
int editDistance(const std::string& a, const std::string& b) {
  if (a.empty()) return int(b.size());
  if (b.empty()) return int(a.size());
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value one place to the left, which row[j - 1] has already
    // overwritten by the time row[j] needs it.
    int diagonal = row[0];
    row[0] = int(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Changes A to Z only, whatever the locale, so the bytes of other UTF-8 letters stay intact.
std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

namespace {

// One warning per unknown member; the list is searched for suggestions
// only for keys outside it, which is rare, so a plain scan.
template <typename Names, typename Known>
void warnUnknownKeysIn(World& world, const JsonValue& object, const ObjectPath& objectPath, const Names& allowed,
                       const Known& known) {
  for (const auto& member : object.members) {
    const std::string& key = member.first;
    // A "note" is accepted in every object, whether or not the list names it.
    if (JsonValue::sameKey(key, "note") || known(key)) continue;
    // Higher than the limit of 3 below, so an empty list gives no suggestion. On a tie the name
    // listed first stays. "colr" is 2 steps from "colour", so it is suggested.
    int best = 99;
    std::string suggestion;
    const std::string lowKey = lowerCase(key);
    for (const auto& name : allowed) {
      const int d = editDistance(lowKey, lowerCase(std::string(name)));
      if (d < best) {
        best = d;
        suggestion = std::string(name);
      }
    }
    std::string message = "unknown key \"" + key + "\" (ignored)";
    if (best <= 3) message += " - did you mean \"" + suggestion + "\"?";
    addWarning(world, objectPath.text(), message);
  }
}

template <typename Names>
void warnUnknownKeysIn(World& world, const JsonValue& object, const ObjectPath& objectPath, const Names& allowed) {
  // Without a lookup table, each key is compared with the names one after another.
  warnUnknownKeysIn(world, object, objectPath, allowed, [&allowed](const std::string& key) {
    for (const auto& name : allowed)
      if (JsonValue::sameKey(key, name)) return true;
    return false;
  });
}

}  // namespace

void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath,
                     const std::vector<std::string>& allowed) {
  warnUnknownKeysIn(world, object, objectPath, allowed);
}

void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath,
                     std::initializer_list<std::string_view> allowed) {
  warnUnknownKeysIn(world, object, objectPath, allowed);
}

void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath, KeyList allowed) {
  warnUnknownKeysIn(world, object, objectPath, allowed);
}

// The names are copied, so the caller's list may go away. They must be in place before fillSlots,
// whose table refers to them by index.
KeyNames::KeyNames(std::initializer_list<std::string_view> names) : names_(names.begin(), names.end()) {
  fillSlots();
}

KeyNames::KeyNames(std::vector<std::string> names) : names_(std::move(names)) { fillSlots(); }

KeyNames::KeyNames(KeyList names) : names_(names.begin(), names.end()) { fillSlots(); }

// Builds a hash table with linear probing. Its size is a power of two, so that mask_ can wrap an
// index, and at least four times the number of names, so a probe soon meets an empty slot. Five
// names need 20 places: size 32, mask 31, and a shift of 59 that leaves 5 of 64 bits.
void KeyNames::fillSlots() {
  std::size_t size = 16;
  unsigned bits = 4;
  while (size < names_.size() * 4) size *= 2, ++bits;
  slots_.assign(size, 0);
  mask_ = size - 1;
  shift_ = 64 - bits;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // has() already works on the half-filled table, since the slots, mask and shift were set
    // before this loop.
    if (has(names_[i])) continue;  // a repeated name keeps its first place
    std::size_t s = slotOf(names_[i]);
    while (slots_[s]) s = (s + 1) & mask_;
    // Stored as index plus one, because 0 marks an empty slot.
    slots_[s] = uint32_t(i + 1);
  }
}

// Known keys are settled by the hash table; the list of names is walked only to find a suggestion.
void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath, const KeyNames& allowed) {
  warnUnknownKeysIn(world, object, objectPath, allowed.names(),
                    [&allowed](const std::string& key) { return allowed.has(key); });
}

std::string secondsText(double x) { return format("%.2f s", x); }

// Up to three decimals without trailing zeros: 2.5 stays "2.5" and 3 becomes "3". Zeros go only
// when there is a point, so those of a whole number can't be eaten.
std::string fixed3(double x) {
  std::string s = format("%.3f", x);
  if (s.find('.') != std::string::npos) {
    while (s.size() >= 2 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // Must follow the trimming: -0.0001 is first "-0.000", then "-0", and only now "0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace deduv
