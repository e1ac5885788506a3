// The process-wide tile library decoded on demand: runs in its own program, so
// nothing else has set the asset root or touched the library before.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/tiles.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::vector<std::uint8_t> tileTexels(const deduv::TileLibrary& lib, int i) {
  const pk::TileDesc& d = lib.tiles[std::size_t(i)];
  return {lib.texels.begin() + d.offset, lib.texels.begin() + d.offset + std::ptrdiff_t(d.width) * d.height};
}

// Asked for tile by tile from several threads, the library ends up exactly
// as the whole-library loader builds it: same sizes, offsets, texels
// (bottom row first), substitutes for the missing and broken files, error.
TEST(TileDemand, TileByTileMatchesTheWholeLoad) {
  deduv_test::TempDir dir;
  const std::string root = dir.str() + "/tiles";
  for (int i = 0; i < deduv::kTileCount; ++i) {
    if (i == 4) continue;  // missing
    const int w = 3 + i % 4, h = 2 + i % 3;
    std::vector<std::uint8_t> grey(std::size_t(w * h));
    for (std::size_t k = 0; k < grey.size(); ++k) grey[k] = std::uint8_t(i * 13 + k * 7);
    deduv_test::writeGreyPng(root + "/" + deduv::kTileFiles[std::size_t(i)], w, h, grey);
  }
  {
    // A header that reads but data that does not: grey in its whole size.
    std::FILE* f = std::fopen((root + "/" + deduv::kTileFiles[7]).c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 40, SEEK_SET);
    const char junk[16] = {};
    std::fwrite(junk, 1, sizeof junk, f);
    std::fclose(f);
  }
  deduv::setAssetRoot(root);
  const deduv::TileLibrary reference = deduv::loadTileLibraryFrom(root);

  // The layout alone decodes nothing yet already has the final sizes.
  const auto& layout = deduv::tileLayout();
  const deduv::TileLibrary& grainOnly = deduv::tileLibraryWith(1u << 9);
  EXPECT_EQ(tileTexels(grainOnly, 9), tileTexels(reference, 9));
  EXPECT_EQ(&grainOnly.tiles, &layout);

  std::vector<std::thread> askers;
  for (int t = 0; t < 4; ++t)
    askers.emplace_back([t] {
      for (int i = t; i < deduv::kTileCount; i += 2) deduv::tileLibraryWith(1u << i);
    });
  for (auto& a : askers) a.join();

  const deduv::TileLibrary& lib = deduv::tileLibrary();
  EXPECT_EQ(&lib, &grainOnly);
  for (int i = 0; i < deduv::kTileCount; ++i) {
    const pk::TileDesc& d = lib.tiles[std::size_t(i)];
    EXPECT_GT(d.width * d.height, 0) << i;
    if (i == 7) {
      // Broken data: the placeholder is uniform grey either way.
      for (std::uint8_t v : tileTexels(lib, i)) EXPECT_EQ(v, 128);
      continue;
    }
    EXPECT_EQ(d.width, reference.tiles[std::size_t(i)].width) << i;
    EXPECT_EQ(d.height, reference.tiles[std::size_t(i)].height) << i;
    EXPECT_EQ(tileTexels(lib, i), tileTexels(reference, i)) << i;
  }
  EXPECT_FALSE(lib.allLoaded);
  EXPECT_EQ(lib.error, "missing tile " + root + "/" + deduv::kTileFiles[7]);
  EXPECT_EQ(reference.error, lib.error);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
