// The figure kit (Resources/figures/figures.json): the input is the kit's
// text, read as the scene reader reads the installed file (a text that
// isn't one object is no kit), then a scene of figures and a crowd built
// and posed from it. Whatever the kit holds, the scene reads within its
// piece budget, and every figure poses at finite places.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/figures.h"
#include "scene/kits.h"
#include "scene/pieces.h"
#include "scene/scene.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The figure fixture's pieces (their bodies those of the test kit): heads,
// faces, hats, props and a crowd.
constexpr const char* kScene = R"({
  "format": "velloraworld/0",
  "pieces": [
    { "name": "walker", "figure": "adult", "head": "short2", "hat": "cap", "prop": "sign", "x": -0.3, "size": 0.3,
      "actions": [ { "do": "walk", "at": 0, "to": [0, 0] }, { "do": "hand over", "at": 3 } ] },
    { "name": "reader", "figure": "kid", "head": "bun", "face": "neutral", "prop": "book", "x": 0.1, "size": 0.28,
      "actions": [ { "do": "sit", "at": 0, "seconds": 0.6 }, { "do": "turn to", "at": 2, "to": "walker" } ] },
    { "name": "shadow", "figure": "ghost", "silhouette": "#202830", "simple": true, "x": 0.3, "size": 0.2,
      "facing": "left", "actions": [ { "do": "nod", "at": 1 } ] },
    { "name": "fans", "figure": "adult", "x": 0.3, "y": -0.2, "size": 0.4,
      "crowd": { "count": 3, "rows": 2, "seed": 3, "heads": ["curly", "bald"], "hats": ["party"] },
      "actions": [ { "do": "cheer", "at": 1 } ] }
  ]
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  deduv::JsonValue kit;
  if (!deduv::readKitFile(text, kit, nullptr)) kit = deduv::JsonValue();
  deduv::useFigureKitOnThisThread(&kit);
  const auto world = deduv::parseWorld(kScene, "/nonexistent-vellora-fuzz/world.json");
  deduv::useFigureKitOnThisThread(nullptr);
  check(world->pieces.size() <= deduv::kMaxWorldPieces);
  for (const std::string& e : world->errors) check(!e.empty());
  std::vector<deduv::FigurePartPose> poses;
  for (const deduv::Figure& figure : world->figures)
    for (const double t : {0.0, 1.3, 4.0}) {
      figure.poseAt(t, false, poses);
      for (const auto& p : poses) check(std::isfinite(p.x) && std::isfinite(p.y));
    }
  return 0;
}
