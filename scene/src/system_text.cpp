// A system piece's generated description as text, for the tool and the
// goldens: what the drawing reader is given, and where each mapped value
// came from.
#include "scene/json_text.h"
#include "scene/system.h"

namespace deduv {

namespace {

std::string keyList(const std::vector<std::string>& keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + quoteJsonString(keys[i]);
  return out + "]";
}

std::string number(double x) {
  JsonValue v(x);
  std::string text = jsonValueText(v, 6);
  text.pop_back();  // its line feed
  return text;
}

}  // namespace

std::string systemPieceText(World& w, const JsonValue& piece, const std::string& path) {
  JsonValue description;
  SystemSourceMap map;
  readSystem(w, piece, path, description, map);
  std::string out = jsonValueText(description, 6);
  out += "mappings:\n";
  for (const SystemPathMapping& m : map.mappings) out += "  " + keyList(m.from) + " -> " + keyList(m.to) + "\n";
  out += "parts:\n";
  for (const SystemPartInfo& p : map.parts) {
    out += "  " + quoteJsonString(p.name) + " place [" + number(p.placeX) + ", " + number(p.placeY) + "] bounds [" +
           number(p.minX) + ", " + number(p.minY) + ", " + number(p.maxX) + ", " + number(p.maxY) + "] ports";
    for (const SystemPortPoint& port : p.ports)
      out.append(" ").append(quoteJsonString(port.name)).append(" [").append(number(port.x)).append(", ")
          .append(number(port.y)).append("]");
    out += "\n";
  }
  return out;
}

}  // namespace deduv
