#pragma once
// What one reading of a working model holds between its steps: the parts
// read, the links routed, and the output lists under construction.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scene/system.h"

namespace deduv {

struct SystemReading {
  World& w;
  const JsonValue& system;
  std::string base;  // the piece's path + ".system"
  std::vector<SystemPart> parts;
  std::vector<std::size_t> partIndex;  // each part's place in the file's list
  std::map<std::string, LinkRoute> links;
  std::map<std::string, std::pair<std::string, std::string>> linkEnds;
  JsonValue build{std::vector<JsonValue>{}};
  JsonValue labels{std::vector<JsonValue>{}};
  JsonValue flow{std::vector<JsonValue>{}};
  std::vector<SystemPathMapping>& mappings;
  double width = -1;  // the system's "width"; -1: not given
  uint64_t points = 0;  // route points generated so far, bounded like a drawing's
};

// The links, then the circuit flows (system_links.cpp).
void readSystemLinks(SystemReading& r);
void readSystemFlows(SystemReading& r);

}  // namespace deduv
