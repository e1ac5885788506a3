/*
 * Checks the tile loader against small pictures written to a temporary folder. fixturePicture
 * gives a tile its size and content, writeAllTiles stores the pictures under the loader's file
 * names, and bottomFirst and texelsOf bring expected and stored texels into one form for
 * comparing. Two tests load such folders directly and look at sizes, row order, grey conversion
 * and substitutes. The threaded one swaps in its own reader and thread starter and compares the
 * result with a plain load. The last two need no files: they check paths beside the root and the
 * lookup of type names.
 */
#include "deduv/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv_test::TempDir;

// A descriptor must stay copyable as raw bytes with a plain C layout; a member that breaks this
// stops the build here.
static_assert(std::is_trivially_copyable_v<pk::TileDesc> && std::is_standard_layout_v<pk::TileDesc>);

// Tile i as written to its file: a size and content of its own, top row first.
struct Picture {
  int w, h;
  std::vector<std::uint8_t> grey;
};
Picture fixturePicture(int i) {
  // Sizes run from 2x1 to 4x4. Rows step by 5 and are at most 4 wide, so neighbouring rows never
  // share a value and a flipped or shifted copy shows. Tile 5 is 4x2, with rows 65..68 and 70..73.
  Picture p{2 + i % 3, 1 + i % 4, {}};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.grey.push_back(std::uint8_t(i * 13 + y * 5 + x));
  return p;
}

// Bottom row first, as the library stores it.
std::vector<std::uint8_t> bottomFirst(const Picture& p) {
  std::vector<std::uint8_t> out;
  // Copies whole rows from the last to the first: tile 5 becomes 70..73, then 65..68.
  for (int y = p.h - 1; y >= 0; --y) out.insert(out.end(), p.grey.begin() + y * p.w, p.grey.begin() + (y + 1) * p.w);
  return out;
}

std::vector<std::uint8_t> texelsOf(const deduv::TileLibrary& lib, int i) {
  const pk::TileDesc& d = lib.tiles[std::size_t(i)];
  return {lib.texels.begin() + d.offset, lib.texels.begin() + d.offset + std::ptrdiff_t(d.width) * d.height};
}

void writeAllTiles(const TempDir& root, const std::set<int>& skip = {}) {
  for (int i = 0; i < deduv::kTileCount; ++i) {
    if (skip.count(i)) continue;
    const Picture p = fixturePicture(i);
    deduv_test::writeGreyPng(root.path() / deduv::kTileFiles[std::size_t(i)], p.w, p.h, p.grey);
  }
}

// Offsets run back to back over the whole store, in table order.
void expectPackedStore(const deduv::TileLibrary& lib) {
  // Summed in 64 bits, so the expected offset cannot overflow before it is compared. The final sum
  // must equal the store's size, which rules out padding after the last tile.
  std::int64_t offset = 0;
  for (const pk::TileDesc& d : lib.tiles) {
    EXPECT_EQ(d.offset, offset);
    EXPECT_EQ(d.reserved, 0u);
    offset += std::int64_t(d.width) * d.height;
  }
  EXPECT_EQ(std::int64_t(lib.texels.size()), offset);
}

TEST(TileLibrary, MissingAndBrokenTilesBecomeGreySubstitutes) {
  struct Case {
    const char* name;
    std::set<int> missing;
    std::set<int> garbage;  // present but not a picture
    bool noFolder;
    const char* errorTile;  // nullptr: all loaded
  };
  // The error names one tile even when several fail, the last one in table order: of 16, 9 and 0
  // it is 16, kraft. With no folder every tile fails, so the table's last entry is named.
  const Case cases[] = {
      {"all present", {}, {}, false, nullptr},
      {"no grain", {9}, {}, false, "grain/grain.png"},
      {"last missing in table order wins", {16, 9, 0}, {}, false, "types/kraft.png"},
      {"undecodable file", {}, {12}, false, "types/card-stock.png"},
      {"no folder at all", {}, {}, true, "types/heavy-brown.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string root = dir.str();
    if (c.noFolder) {
      root += "/absent";
    } else {
      // Garbage tiles are left out of the pictures too, so the text written below is the sole
      // content of their files.
      std::set<int> skip = c.missing;
      skip.insert(c.garbage.begin(), c.garbage.end());
      writeAllTiles(dir, skip);
      for (int i : c.garbage) deduv_test::writeBytes(dir.path() / deduv::kTileFiles[std::size_t(i)], "not a png");
    }

    const deduv::TileLibrary lib = deduv::loadTileLibraryFrom(root);

    EXPECT_EQ(lib.allLoaded, c.errorTile == nullptr);
    // The message carries the root exactly as it was passed in, joined with a forward slash.
    EXPECT_EQ(lib.error, c.errorTile ? "missing tile " + root + "/" + c.errorTile : std::string());
    EXPECT_GE(lib.loadMs, 0.0);
    expectPackedStore(lib);
    for (int i = 0; i < deduv::kTileCount; ++i) {
      SCOPED_TRACE("tile " + std::to_string(i));
      const pk::TileDesc& d = lib.tiles[std::size_t(i)];
      const bool substituted = c.noFolder || c.missing.count(i) || c.garbage.count(i);
      if (substituted) {
        EXPECT_EQ(d.width, 4);
        EXPECT_EQ(d.height, 4);
        EXPECT_EQ(texelsOf(lib, i), std::vector<std::uint8_t>(16, 128));
      } else {
        const Picture p = fixturePicture(i);
        EXPECT_EQ(d.width, p.w);
        EXPECT_EQ(d.height, p.h);
        EXPECT_EQ(texelsOf(lib, i), bottomFirst(p));
      }
    }
  }
}

TEST(TileLibrary, StoresBottomRowFirstAndDecodesToGrey) {
  TempDir dir;
  // Tiles 0 to 2 are written by hand below. The rest must still exist, or allLoaded would be
  // false.
  writeAllTiles(dir, {0, 1, 2});
  // Rows differ, so a flip shows.
  deduv_test::writeGreyPng(dir.path() / deduv::kTileFiles[0], 3, 2, {10, 20, 30, 40, 50, 60});
  // Pure colours: a grey decode mixes channels, a first-channel copy would not.
  deduv_test::writeRgbPng(dir.path() / deduv::kTileFiles[1], 2, 2,
                          {255, 0, 0, 0, 255, 0, /**/ 0, 0, 255, 255, 255, 255});
  // 16-bit keeps the high byte.
  deduv_test::writeGrey16Png(dir.path() / deduv::kTileFiles[2], 2, 2, {0x1234, 0xFF00, 0x0080, 0xABCD});

  const deduv::TileLibrary lib = deduv::loadTileLibraryFrom(dir.str());
  ASSERT_TRUE(lib.allLoaded) << lib.error;
  EXPECT_EQ(texelsOf(lib, 0), (std::vector<std::uint8_t>{40, 50, 60, 10, 20, 30}));

  const auto colour = texelsOf(lib, 1);
  ASSERT_EQ(colour.size(), 4u);
  // Bottom row (blue, white) comes first.
  EXPECT_EQ(colour[1], 255);
  // The weights 77, 150 and 29 add up to 256, so white stays 255. The shift cuts the fraction off:
  // red gives 19635 >> 8 = 76, green 149 and blue 28.
  EXPECT_EQ(colour[2], (255 * 77) >> 8);   // red
  EXPECT_EQ(colour[3], (255 * 150) >> 8);  // green
  EXPECT_EQ(colour[0], (255 * 29) >> 8);   // blue

  EXPECT_EQ(texelsOf(lib, 2), (std::vector<std::uint8_t>{0x00, 0xAB, 0x12, 0xFF}));
}

// Counts reads per path; wraps the real reader.
struct CountingReader {
  // Held by shared pointer, because the options keep a copy of the reader: the copy the loader
  // calls and the one the test inspects must count into the same map.
  std::shared_ptr<std::mutex> m = std::make_shared<std::mutex>();
  std::shared_ptr<std::map<std::string, int>> reads = std::make_shared<std::map<std::string, int>>();
  bool operator()(const std::string& path, std::vector<unsigned char>& bytes) const {
    {
      // Released before the file is read, so the counting does not force the reads of different
      // threads into a line.
      std::lock_guard<std::mutex> lock(*m);
      ++(*reads)[path];
    }
    return deduv::readTileFile(path, bytes);
  }
};

// The sink is a plain function without state of its own, so the lines it collects live at file
// scope, under a lock in case loader threads report.
std::mutex gDiagLock;
std::vector<std::string> gDiag;
void collectDiag(const char* line) {
  std::lock_guard<std::mutex> lock(gDiagLock);
  gDiag.emplace_back(line);
}

TEST(TileLibrary, RefusedLoaderThreadsLoadTheRestOnTheCaller) {
  TempDir dir;
  // Tile 5 is missing on purpose: the substitute and the error must also come out the same however
  // the work is split.
  writeAllTiles(dir, {5});
  const deduv::TileLibrary reference = deduv::loadTileLibraryFrom(dir.str());

  deduv::setDiagSink(collectDiag);
  for (int allowed : {0, 7, 17, 18}) {
    SCOPED_TRACE("allowed " + std::to_string(allowed));
    {
      std::lock_guard<std::mutex> lock(gDiagLock);
      gDiag.clear();
    }
    auto started = std::make_shared<std::atomic<int>>(0);
    CountingReader reader;
    deduv::TileLoadOptions options;
    options.read = reader;
    // Starts real threads until the allowance is used up, then returns false to refuse. The
    // counter is shared by pointer, so copies of this function draw on one allowance.
    options.start = [started, allowed](std::thread& out, std::function<void()> body) {
      if (started->load() >= allowed) return false;
      started->fetch_add(1);
      out = std::thread(std::move(body));
      return true;
    };

    const deduv::TileLibrary lib = deduv::loadTileLibraryFrom(dir.str(), options);

    EXPECT_EQ(lib.texels, reference.texels);
    for (int i = 0; i < deduv::kTileCount; ++i) {
      EXPECT_EQ(lib.tiles[std::size_t(i)].width, reference.tiles[std::size_t(i)].width);
      EXPECT_EQ(lib.tiles[std::size_t(i)].height, reference.tiles[std::size_t(i)].height);
      EXPECT_EQ(lib.tiles[std::size_t(i)].offset, reference.tiles[std::size_t(i)].offset);
    }
    EXPECT_EQ(lib.error, reference.error);
    // The missing tile counts as well: its path is asked for once like the others, and no tile is
    // read twice after a refusal.
    EXPECT_EQ(reader.reads->size(), std::size_t(deduv::kTileCount));
    for (const auto& [path, count] : *reader.reads) EXPECT_EQ(count, 1) << path;
    std::lock_guard<std::mutex> lock(gDiagLock);
    // One line however many starts were refused, and none when every tile got its thread.
    EXPECT_EQ(gDiag.size(), allowed < deduv::kTileCount ? 1u : 0u);
  }
  // The sink is process-wide; left in place, it would keep collecting from later tests.
  deduv::setDiagSink(nullptr);
}

TEST(AssetPaths, FoldersBesideTheRoot) {
  struct Case {
    const char* root;
    const char* name;
    const char* path;
  };
  // The root's last part is replaced by the name, and a root without a separator counts as lying
  // in the current folder. The closing separator is a backslash if the root has one anywhere, as
  // the mixed path shows.
  const Case cases[] = {
      {"D:\\Bundle\\Contents\\Resources\\tiles", "velloratext", "D:\\Bundle\\Contents\\Resources\\velloratext\\"},
      {"D:/x/Resources", "letters", "D:/x/letters/"},
      {"Resources", "letters", "./letters/"},
      {"", "letters", "./letters/"},
      {"/opt/V.ofx.bundle/Contents/Resources/tiles", "fonts", "/opt/V.ofx.bundle/Contents/Resources/fonts/"},
      {"C:/mixed\\dir/tiles", "x", "C:/mixed\\dir/x\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(deduv::assetPathIn(c.root, c.name), c.path) << c.root;
}

TEST(DeduvTypes, IndexOfExactNames) {
  const std::pair<const char*, int> cases[] = {
      {"white", 0}, {"canvas", 1}, {"card-stock", 2}, {"construction", 3}, {"copy", 4},
      {"copy-2", 5}, {"kraft", 6}, {"heavy-brown", 7}, {"Kraft", -1}, {"", -1},
      {"kraft ", -1}, {"copy-", -1}, {"paper", -1},
  };
  // Only the whole name in exact case matches; a trailing space, a cut-off name or an empty one
  // gives -1.
  for (const auto& [name, index] : cases) EXPECT_EQ(deduv::deduvTypeIndex(name), index) << '"' << name << '"';
  // Type t uses tile kPlainTile + t: the table follows the same order.
  EXPECT_STREQ(deduv::kTileFiles[deduv::kPlainTile + deduv::deduvTypeIndex("kraft")], "types/kraft.png");
  EXPECT_STREQ(deduv::kTileFiles[deduv::kPlainTile + deduv::deduvTypeIndex("heavy-brown")], "types/heavy-brown.png");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
