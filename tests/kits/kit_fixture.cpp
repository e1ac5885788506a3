#include "kit_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "deduv/asset_root.h"

namespace kitfixture {

namespace fs = std::filesystem;

namespace {

std::string gResources;

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The fixture kit: a few entries the lookups and readers must pass over.
const char* const kShapes = R"({"version": 1, "shapes": [
  {"name": "light-bulb", "outline": "M 0 0 L 4 0 L 4 6 L 0 6 Z", "color": "#ffcc00", "sits": "stands", "words": "idea"},
  {"name": "Light Bulb", "outline": "M 0 0 L 1 0 L 1 1 Z", "color": "#000000"},
  {"name": "no-outline", "color": "#ff0000"},
  {"outline": "M 0 0 L 1 0 L 1 1 Z"},
  {"name": "short-colour", "outline": "M 0 0 L 2 0 L 2 2 Z", "color": "#abc"},
  7,
  {"name": "square", "outline": "M 0 0 L 10 0 L 10 20 L 0 20 Z", "color": 7, "color": "#ff0000", "sits": true},
  {"name": "line", "outline": "M 0 0 L 10 0", "color": "#0000ff"}
]} trailing text is ignored)";

const char* const kCatalog =
    "# stem\tname\tthird\tsearch\n"
    "\n"
    "1f600\tgrinning face\tsmileys\tsmile happy grin\n"
    "\tno stem\t\tnothing\n"
    "2764_fe0f\tred heart\t\tlove heart\r\n"
    "1f44d\tthumbs up\t\tyes good approve\tfifth column\n"
    "1f638\tgrinning cat\n"
    "2705\n";

// A line longer than the 2048-byte line buffer comes in two.
const std::string kLongLine = "1f9ea\t" + std::string(2100, 'x') + "\n";

const char* const kIndex =
    "# name frames columns cell-width cell-height fps\n"
    "1f600 24 6 128 128 12\n"
    "1f44d 12 4 128 128 10\n"
    "1f44d_1f3fe 12 4 128 128 10\n";

}  // namespace

const std::string& resources() { return gResources; }

}  // namespace kitfixture

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  testing::InitGoogleTest(&argc, argv);
  const fs::path root = fs::temp_directory_path() / ("vellora-kits-" + std::to_string(::getpid()));
  const fs::path res = root / "Resources";
  kitfixture::write(res / "shapes" / "shapes.json", kitfixture::kShapes);
  kitfixture::write(res / "emoji" / "catalog.txt", std::string(kitfixture::kCatalog) + kitfixture::kLongLine);
  kitfixture::write(res / "emoji" / "anim" / "index.txt", kitfixture::kIndex);
  fs::create_directories(res / "tiles");
  kitfixture::gResources = res.string();
  deduv::setAssetRoot((res / "tiles").string());
  const int rc = RUN_ALL_TESTS();
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return rc;
}
