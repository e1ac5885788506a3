// The pretty writer and the in-place writer. The in-place writer walks the
// value beside the text it was read from: an element still where it was
// keeps the text before it (commas, comments, its key) and, when unchanged,
// its own bytes; only changed and new values are written afresh.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "film/document/json.h"
#include "json_reader.h"
#include "platform/printable.h"

namespace sl {

// Gives the text as a JSON string, with both quotes. The reserve counts the quotes but not the
// escapes, so a text with many of them still makes the string grow.
std::string jsonQuoted(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // Plain char may be signed: without the cast a byte such as 0xc3 would be negative and miss
    // the first test.
    const auto c = static_cast<unsigned char>(ch);
    // Handled a whole letter at a time: the count that comes back moves i past the letter's bytes,
    // less the one the loop adds itself.
    if (c >= 0x7f) {
      // DEL, C1 and the direction controls are JSON's to carry raw, but a
      // terminal shown the text obeys them: escaped, they read back the same.
      i += platform::appendJsonLetter(out, text, i) - 1;
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

namespace {

void writeString(std::string& out, const std::string& s) { out += jsonQuoted(s); }

bool isContainer(const Json& v) { return v.kind == JsonKind::Array || v.kind == JsonKind::Object; }

// An empty array or object inside counts as a container too, so its parent is spread over lines.
bool fitsOnOneLine(const Json& v) {
  if (v.kind == JsonKind::Array) {
    if (v.items.size() > 8) return false;
    for (const Json& e : v.items)
      if (isContainer(e)) return false;
    return true;
  }
  if (v.kind == JsonKind::Object) {
    if (v.members.size() > 4) return false;
    std::size_t sum = 0;
    for (const auto& m : v.members) {
      if (isContainer(m.second)) return false;
      // Lengths are taken before escaping, and a number, flag or null counts as a flat 6. With
      // "kind": "tree" and "size": 1 the sum is 4 + 4 + 4 + 6 = 18, well under 60.
      sum += m.first.size() + (m.second.kind == JsonKind::String ? m.second.text.size() : 6);
    }
    return sum < 60;
  }
  return true;
}

// Starts where the caller has left the text and ends without a line break. The indent is that of
// the line the value starts on: elements go two further in, and the closing bracket comes back to
// it.
void writeValue(std::string& out, const Json& v, int indent) {
  switch (v.kind) {
    case JsonKind::Null: out += "null"; return;
    case JsonKind::Bool: out += v.boolean ? "true" : "false"; return;
    case JsonKind::Number: out += formatJsonNumber(v.number); return;
    case JsonKind::String: writeString(out, v.text); return;
    case JsonKind::Array: {
      if (v.items.empty()) {
        out += "[]";
        return;
      }
      if (fitsOnOneLine(v)) {
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
          if (i) out += ", ";
          writeValue(out, v.items[i], indent);
        }
        out += ']';
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        out.append(std::size_t(indent + 2), ' ');
        writeValue(out, v.items[i], indent + 2);
        if (i + 1 < v.items.size()) out += ',';
        out += '\n';
      }
      out.append(std::size_t(indent), ' ');
      out += ']';
      return;
    }
    case JsonKind::Object: {
      if (v.members.empty()) {
        out += "{}";
        return;
      }
      if (fitsOnOneLine(v)) {
        out += "{ ";
        for (std::size_t i = 0; i < v.members.size(); ++i) {
          if (i) out += ", ";
          writeString(out, v.members[i].first);
          out += ": ";
          writeValue(out, v.members[i].second, indent);
        }
        out += " }";
        return;
      }
      out += "{\n";
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        out.append(std::size_t(indent + 2), ' ');
        writeString(out, v.members[i].first);
        out += ": ";
        writeValue(out, v.members[i].second, indent + 2);
        if (i + 1 < v.members.size()) out += ',';
        out += '\n';
      }
      out.append(std::size_t(indent), ' ');
      out += '}';
      return;
    }
  }
}

// Both the source and the output are held by reference, so they must outlive the splicer. value()
// and container() call each other down the tree, and what can't be matched to the source goes to
// writeValue.
class Splicer {
 public:
  Splicer(const std::string& source, std::uint64_t doc, std::string& out) : src_(source), doc_(doc), out_(out) {}

  void value(const Json& v, int indent) {
    const JsonPlace& p = v.place;
    // A place from another text holds offsets that mean nothing here, so the document number is
    // tested before the offsets are used.
    if (p.doc != doc_ || p.begin >= p.end || p.end > src_.size()) {
      writeValue(out_, v, indent);
    } else if (isContainer(v)) {
      container(v, indent);
    } else if (sameScalar(v)) {
      out_.append(src_, p.begin, p.end - p.begin);
    } else {
      writeValue(out_, v, indent);
    }
  }

 private:
  // Reads the old bytes again and compares values, not spelling: 1.50 stays 1.50 while the value
  // is still 1.5, where a fresh write would give 1.5. The reader must use up the whole range for
  // the match to count.
  bool sameScalar(const Json& v) const {
    const std::string_view own = std::string_view(src_).substr(v.place.begin, v.place.end - v.place.begin);
    JsonReader reader(own);
    Json read;
    return reader.readValue(read, 0) && reader.pos == own.size() && !isContainer(read) && jsonEqual(read, v);
  }

  // Past the blanks and comments from `from`; comma tells whether a comma follows them.
  std::size_t skipLead(std::size_t from, bool& comma) const {
    JsonReader reader(src_);
    reader.pos = from;
    reader.skipBlanks();
    comma = reader.pos < src_.size() && src_[reader.pos] == ',';
    return reader.pos;
  }

  // The lead of a member runs from its separator to its value, as in `, "size": ` before 4. The
  // key is compared once decoded, so an escaped spelling still matches, and a renamed member fails
  // and is written afresh.
  bool keyMatches(const JsonPlace& p, const std::string& key) const {
    bool comma = false;
    std::size_t at = skipLead(p.lead, comma);
    if (comma) {
      JsonReader reader(src_);
      reader.pos = at + 1;
      reader.skipBlanks();
      at = reader.pos;
    }
    if (at >= p.begin || src_[at] != '"') return false;
    JsonReader reader(src_);
    reader.pos = at;
    std::string read;
    return reader.readString(read) && reader.pos <= p.begin && read == key;
  }

  // The indent of an element that starts a line, else the fallback.
  int indentOf(const JsonPlace& p, int fallback) const {
    // A line break before the lead belongs to an earlier element, so this one shares a line and
    // gets the fallback. With the break at 10 and the first letter at 15 the indent is 4.
    const std::size_t lf = src_.rfind('\n', p.begin);
    if (lf == std::string::npos || lf < p.lead) return fallback;
    std::size_t i = lf + 1;
    while (i < p.begin && (src_[i] == ' ' || src_[i] == '\t')) ++i;
    return int(i - lf - 1);
  }

  void container(const Json& v, int indent) {
    const JsonPlace& p = v.place;
    const bool isArray = v.kind == JsonKind::Array;
    const char open = isArray ? '[' : '{';
    // An array put where an object was, or the reverse, finds the wrong bracket here and is
    // written whole.
    if (src_[p.begin] != open || p.tail <= p.begin || p.tail > p.end) {
      writeValue(out_, v, indent);
      return;
    }
    const std::size_t n = v.size();
    const auto element = [&](std::size_t i) -> const Json& { return isArray ? v.items[i] : v.members[i].second; };
    if (n == 0) {
      // The source held no elements either, so its bytes, with any comment between the brackets,
      // still stand.
      if (p.tail == p.begin + 1)
        out_.append(src_, p.begin, p.end - p.begin);
      else
        out_ += isArray ? "[]" : "{}";
      return;
    }
    std::vector<char> kept(n, 0);
    std::size_t cursor = p.begin + 1;
    std::size_t lastKept = n;
    for (std::size_t i = 0; i < n; ++i) {
      const JsonPlace& e = element(i).place;
      // The cursor stands after the last element kept, so kept ones run in source order without
      // overlap. If A, B, C becomes C, A, B, only C is kept: A and B now lie before the cursor. A
      // copy of a kept element fails the same way.
      if (e.doc != doc_ || e.lead < cursor || e.lead > e.begin || e.begin >= e.end || e.end > p.tail) continue;
      if (!isArray && !keyMatches(e, v.members[i].first)) continue;
      kept[i] = 1;
      cursor = e.end;
      lastKept = i;
    }
    if (lastKept == n) {
      writeValue(out_, v, indent);
      return;
    }
    // New elements follow the layout of the last one still in place.
    const JsonPlace& model = element(lastKept).place;
    // -1 means the model shares its line, so new elements follow a space instead of a line break.
    const int newIndent = indentOf(model, -1);
    std::string newSep(1, newIndent >= 0 ? '\n' : ' ');
    if (newIndent > 0) newSep.append(std::size_t(newIndent), ' ');
    const int freshIndent = newIndent >= 0 ? newIndent : indent + 2;

    out_ += open;
    std::size_t emitted = 0;
    for (std::size_t i = 0; i < n; ++i, ++emitted) {
      const Json& e = element(i);
      if (!kept[i]) {
        if (emitted) out_ += ',';
        out_ += newSep;
        if (!isArray) {
          writeString(out_, v.members[i].first);
          out_ += ": ";
        }
        writeValue(out_, e, freshIndent);
        continue;
      }
      bool comma = false;
      const std::size_t at = skipLead(e.place.lead, comma);
      // Taking 1 out of [1, 2] leaves the lead of 2 without its comma, giving [ 2].
      if (comma && !emitted) {
        // The element before it is gone: so is the comma between them.
        out_.append(src_, e.place.lead, at - e.place.lead);
        out_.append(src_, at + 1, e.place.begin - at - 1);
      } else {
        // A former first element has no comma of its own: putting 0 before 1 in [1, 2] gives [
        // 0,1, 2].
        if (!comma && emitted) out_ += ',';
        out_.append(src_, e.place.lead, e.place.begin - e.place.lead);
      }
      value(e, indentOf(e.place, freshIndent));
    }
    // From the tail on come the blanks and comments before the closing bracket, and the bracket
    // itself.
    out_.append(src_, p.tail, p.end - p.tail);
  }

  const std::string& src_;
  std::uint64_t doc_;
  std::string& out_;
};

}  // namespace

std::string formatJsonNumber(double x) {
  // JSON has no infinity or NaN, so they become 0, and negative zero loses its sign.
  if (!std::isfinite(x) || x == 0) return "0";
  char buf[64];
  const double ax = std::fabs(x);
  // Without a precision, to_chars gives the shortest digits that read back as the same double. The
  // bounds keep plain notation short: 1e20 is written out in full, 1e21 as 1e+21.
  const auto format = ax >= 1e-6 && ax < 1e21 ? std::chars_format::fixed : std::chars_format::scientific;
  const auto r = std::to_chars(buf, buf + sizeof buf, x, format);
  return std::string(buf, r.ptr);
}

std::string jsonText(const Json& value) {
  std::string out;
  writeValue(out, value, 0);
  out += '\n';
  return out;
}

std::string jsonEditedText(const Json& value) {
  const JsonPlace& p = value.place;
  // A value that wasn't read from a text, or has lost its place in it, gets the pretty form.
  if (!value.source || p.doc == 0 || p.begin >= p.end || p.end > value.source->size()) return jsonText(value);
  const std::string& src = *value.source;
  std::string out;
  out.reserve(src.size() + 64);
  // What stands before and after the root value, such as a heading comment, is copied untouched.
  out.append(src, 0, p.begin);
  Splicer(src, p.doc, out).value(value, 0);
  out.append(src, p.end, std::string::npos);
  // Whatever the edits did, the file must read back as the value.
  Json back;
  std::string error;
  // On a mismatch the old layout is given up for the pretty form.
  if (!parseJson(out, back, error) || !jsonEqual(back, value)) return jsonText(value);
  return out;
}

}  // namespace sl
