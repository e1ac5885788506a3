#pragma once
// The built-in components as the film reader knows them: names, documented
// dials with their ranges and defaults. Stand-in catalogue until the
// components arrive with their drawing code; the signatures are theirs.
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

struct ComponentParam {
  std::string name;
  std::string type;           // "number", "text", "list", "choice" or "flag"
  std::string help;
  double min = 0, max = 0;    // "number" dials only
  Json def;                   // the value a film that leaves the dial out gets
  std::vector<std::string> choices;
};

struct ComponentInfo {
  std::string name;
  std::string description;
  std::vector<ComponentParam> params;  // in documentation order
  double width = 400, height = 400;    // default box
};

// Null when no built-in component has that name.
const ComponentInfo* findComponent(const std::string& name);

// Catalogue order; built once, safe from any thread.
const std::vector<ComponentInfo>& componentCatalog();

}  // namespace sl
