#pragma once
// The figure step of the pieces loop, shared between its files: what the
// reader makes of a figure piece's keys (figure_read.cpp), the builder of
// one crowd member's bones and parts (figure_build.cpp) and the finishing
// touches once the parts are pieces.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/piece_parts.h"
#include "scene/world.h"

namespace deduv {

using Colour = std::array<double, 3>;

// A figure piece's settings once its keys are read.
struct FigureSettings {
  const JsonValue* body = nullptr;  // the kit's body object
  std::map<std::string, Colour> colours;
  bool silhouette = false;
  Colour silhouetteColour{0.11, 0.08, 0.07};
  bool simple = false;
  std::string facing = "right";
  int32_t count = 1, rows = 1;
  double across = 0.55, depthSpacing = 0.12;
  double heightSpread = 0.08;
  double timing = 0.25;
  uint32_t seed = 7;
  std::vector<std::string> crowdHeads, crowdHats;
  std::map<std::string, std::vector<Colour>> crowdColours;  // byte order of the slot names
  std::string head = "short1", face, hat, prop, propFar, beard;
};

// One part as the builder makes it, before it becomes a PiecePart.
struct FigurePart {
  std::string name, slot;
  double z = 0;
  std::vector<std::vector<std::array<double, 2>>> outline;  // drawing units, y up
  int32_t bone = 0;
  bool hideable = false;
  bool hasColour = false;
  Colour colour{0, 0, 0};
};

// Builds one crowd member: kit points (a, b), y down, land at
// (flip * scale * a + xOffset, yOffset - scale * b) in drawing units.
struct FigureBuilder {
  using PointFunction = std::function<std::array<double, 2>(double, double)>;
  double flip = 1;
  CrowdMember member;
  double xOffset = 0, yOffset = 0;
  std::map<std::string, int32_t> boneIndex;
  std::vector<FigurePart> parts;

  // Nothing when the path data gives no polyline. A bone name the member
  // lacks hangs the part on its first bone.
  void addPart(const std::string& name, const std::string& slot, double z, const std::string& pathData,
               const std::string& bone, bool hideable, const PointFunction& point, const std::string& colour);
};

// Where a held prop's origin goes in each hand, kit space.
struct HandPoints {
  std::array<double, 2> nearHand{0, -90}, farHand{0, -90};
};

void addFigureProp(const JsonValue& kit, const HandPoints& hands, FigureBuilder& builder, const std::string& prop,
                   bool nearHand);

// Lays out the crowd and builds its parts into object and figure; false
// (the piece dropped, its message filed) when nothing has parts.
bool buildFigure(World& world, const JsonValue& kit, const FigureSettings& settings, const std::string& path,
                 bool hasStage, Piece& piece, DrawnObject& object, Figure& figure);

// After the parts became pieces: placement, scale and walk end times.
void finishFigure(World& world, const Piece& piece, const DrawnObject& object, Figure& figure);

// The figure step: reads the piece's figure keys and builds it; false when
// the piece is dropped.
bool readFigurePiece(World& world, const JsonValue& item, const std::string& path, bool hasStage, Piece& piece,
                     DrawnObject& object, Figure& figure);

// Turn actions that face a figure or piece by name get their direction;
// an unknown name is an error unless the scene has stages.
void resolveTurnTargets(World& world, bool hasStage);

}  // namespace deduv
