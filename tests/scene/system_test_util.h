#pragma once
// What the working-model tests share: a JSON value from text, a system
// piece read into its description, and a member of a description as text.
#include <string>

#include "scene/fields.h"
#include "scene/json_text.h"
#include "scene/system.h"

namespace systemtest {

inline deduv::JsonValue json(const std::string& text) {
  deduv::JsonReader reader(text);
  deduv::JsonValue v;
  if (!reader.readValue(v, 0)) return deduv::JsonValue("unreadable: " + reader.error());
  return v;
}

struct Read {
  deduv::World w;
  deduv::JsonValue description;
  deduv::SystemSourceMap map;
};

// The piece {"system": <system>, <more>} read at "pieces[0]".
inline Read readPiece(const std::string& system, const std::string& more = "", const std::string& lettering = "") {
  Read r;
  r.w.lettering = lettering;
  const deduv::JsonValue piece = json("{\"system\": " + system + (more.empty() ? "" : ", " + more) + "}");
  deduv::readSystem(r.w, piece, "pieces[0]", r.description, r.map);
  return r;
}

// The value at a key path ("build.1.box": list items by number) as six-digit
// JSON text without its line feed; "none" when there is nothing there.
inline std::string at(const deduv::JsonValue& v, const std::string& path) {
  const deduv::JsonValue* cur = &v;
  std::size_t from = 0;
  while (cur && from <= path.size()) {
    const std::size_t dot = path.find('.', from);
    const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    if (cur->kind == deduv::JsonList) {
      const std::size_t i = std::stoul(key);
      cur = i < cur->items.size() ? &cur->items[i] : nullptr;
    } else {
      cur = cur->find(key);
    }
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (!cur) return "none";
  std::string text = deduv::jsonValueText(*cur, 6);
  text.pop_back();
  return text;
}

inline std::string problems(const deduv::World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  for (const auto& e : w.warnings) out += "warning: " + e + "\n";
  return out;
}

inline std::string mappingsText(const deduv::SystemSourceMap& map) {
  std::string out;
  for (const auto& m : map.mappings) {
    for (const auto& k : m.from) out += k + ".";
    out.back() = '>';
    for (const auto& k : m.to) out += k + ".";
    out.back() = '\n';
  }
  return out;
}

}  // namespace systemtest
