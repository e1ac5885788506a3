#pragma once
// Working-model systems: a drawing piece's "system" (parts placed with
// ports, links routed between them, circuit flows along several links)
// expanded into an ordinary drawing description that the drawing reader
// reads like a hand-written one, with the key paths of the generated values
// mapped back to where the file wrote them.
#include <map>
#include <string>
#include <vector>

#include "scene/drawing_reader.h"
#include "scene/json.h"
#include "scene/paths.h"
#include "scene/world.h"

namespace deduv {

// Where a link meets a part and the way it leaves: (-1, 0) left, (1, 0)
// right, (0, 1) up, (0, -1) down, (0, 0) none.
struct SystemPort {
  double x = 0, y = 0;
  double dx = 0, dy = 0;
};

// One part while its system is read; the bounds start empty.
struct SystemPart {
  std::string name;
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  double placeX = 0, placeY = 0;
  std::map<std::string, SystemPort> ports;  // the five sides and every named port
  std::vector<std::string> namedPorts;      // the file's "ports" in order
  bool joined = false;                      // some link names it
};

// A link's polyline (RoutePoint comes with the routes of paths.h).
using LinkRoute = std::vector<RoutePoint>;

// Expands piece["system"] into `description` (the piece without "system",
// with merged "build", "labels" and "flow") and fills `map`. Problems go to
// the World; a description is always made.
void readSystem(World& w, const JsonValue& piece, const std::string& path, JsonValue& description,
                SystemSourceMap& map);

// The description readSystem makes of a piece (numbers to six digits),
// then its mappings one a line ("from -> to") and its parts' places,
// bounds and ports: what `vellora-scene system` prints. Problems go to w.
std::string systemPieceText(World& w, const JsonValue& piece, const std::string& path);

// ---- geometry, ports and routes (scene/src/system_geometry.cpp) ----
void includePoint(SystemPart& part, double x, double y);
// Every point of a drawing element's "points", "rings", "shapes", "lines"
// and "arrow", offset by (ox, oy).
void includeDrawing(SystemPart& part, const JsonValue& value, double ox, double oy);
void translateDrawing(JsonValue& value, double dx, double dy);
// The centres of an element's "box", "circle" and "labelAt".
void translateShapes(JsonValue& value, double dx, double dy);
void setPort(SystemPart& part, const std::string& name, double x, double y, double dx, double dy);
// The five default ports from the bounds, then the part's "ports" (path:
// the part's message path).
void setPartPorts(World& w, SystemPart& part, const JsonValue& item, const std::string& path);
// The part an endpoint ("part.port" or "part") names; first match.
SystemPart* findSystemPart(std::vector<SystemPart>& parts, const std::string& endpoint);
// One end of a link; false after an error at `path`. `other` is the part
// at the link's other end (none: the origin), for an endpoint without a port.
bool resolvePort(World& w, std::vector<SystemPart>& parts, const std::string& endpoint, const std::string& path,
                 const SystemPart* other, SystemPort& port, std::string& partName);
// bend: "straight", "curve", anything else square; lead and radius in
// screen widths.
LinkRoute routeLink(const SystemPort& from, const SystemPort& to, const LinkRoute& via, const std::string& bend,
                double lead, double radius);
void addRoutePoint(LinkRoute& route, double x, double y);
double routeEndDistance(const LinkRoute& route, double x, double y);
JsonValue pointValue(double x, double y);
// "{name}" replaced by the World's data number of that name ("%g").
std::string fillDataPlaceholders(const World& w, const std::string& text);

// ---- links and circuit flows (scene/src/system_links.cpp) ----
struct LinkKindStyle {
  const char* name;
  double width;
  const char* colour;
  const char* marks;
  const char* markColour;  // "" for none
};
const LinkKindStyle* findLinkKind(const std::string& name);

}  // namespace deduv
