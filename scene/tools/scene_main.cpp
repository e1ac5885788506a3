// vellora-scene check FILE: reads a scene file as the World effect would and
// prints its errors and warnings and a summary of what was read. Exits 1
// when the scene has errors, 2 on a usage mistake.
#include <cstdio>
#include <cstring>

#include "scene/scene.h"
#include "scene/summary.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr, "usage: vellora-scene check FILE\n");
    return 2;
  }
  const auto world = deduv::loadWorld(argv[2]);
  const std::string report = deduv::checkReport(*world);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return world->errors.empty() ? 0 : 1;
}
