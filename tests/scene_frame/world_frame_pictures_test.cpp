// The pieces' pictures of a world frame are made side by side on the worker
// pool: the frame must be the one made one piece after another, pictures,
// outlines, placeholders for missing and damaged files and all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"
#include "platform/picture_codec.h"
#include "scene/scene.h"
#include "scene/world_frame.h"
#include "test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// Picture k: its own size, with transparent cut-outs so outlines of every
// kind (plain, holed, pocketed) come out.
void writePicture(const fs::path& file, int k) {
  const int w = 30 + 17 * k, h = 24 + 11 * k;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const double r = std::hypot(x - w / 2.0, y - h / 2.0);
      bool in = true;
      if (k % 3 == 1) in = r > 0.15 * w;                        // a hole
      if (k % 3 == 2) in = !(x > w / 2 && std::abs(y - h / 2) < 3);  // a bay
      p[0] = uint8_t(x * 7 + k), p[1] = uint8_t(y * 5), p[2] = uint8_t(k * 40), p[3] = in ? 255 : 0;
    }
  std::string error;
  ASSERT_TRUE(codec::writePngFile(file.string(), px.data(), w, h, 4, 8, &error)) << error;
}

// A scene of texts and pictures (one missing, one damaged, one cut short)
// in `folder`, a picture last.
std::string writeScene(const fs::path& folder) {
  std::ostringstream pieces;
  pieces << R"({"text": "Two\nlines", "caption": false, "x": 0, "y": -0.3},)";
  for (int k = 0; k < 9; ++k) {
    const std::string name = std::string("p").append(std::to_string(k)).append(".png");
    writePicture(folder / name, k);
    const double x = -0.4 + 0.1 * k;
    pieces << R"({"picture": ")" << name << R"(", "x": )" << x << R"(, "y": 0.1, "size": 0.12},)";
    pieces << R"({"text": "Line )" << k << R"(", "textSize": 0.02, "x": )" << x << R"(, "y": -0.1},)";
  }
  std::ofstream(folder / "damaged.png") << "not a picture at all";
  {
    std::ifstream in(folder / "p3.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "short.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  pieces << R"({"picture": "damaged.png", "x": 0.2, "y": 0.3},)";
  pieces << R"({"picture": "short.png", "x": 0.3, "y": 0.3},)";
  pieces << R"({"picture": "nowhere.png", "x": -0.3, "y": 0.3},)";
  pieces << R"({"picture": "p8.png", "x": 0.4, "y": 0.3, "size": 0.2, "rotation": 10})";
  const fs::path file = folder / "world.json";
  std::ofstream(file) << R"({"format": "velloraworld/0", "duration": 100, "pieces": [)" << pieces.str() << "]}";
  return file.string();
}

void expectSamePicture(const deduv::PicturePtr& a, const deduv::PicturePtr& b, size_t item) {
  ASSERT_EQ(bool(a), bool(b)) << "item " << item;
  if (!a) return;
  EXPECT_EQ(fs::path(a->source).filename(), fs::path(b->source).filename()) << "item " << item;
  ASSERT_EQ(a->width, b->width) << "item " << item;
  ASSERT_EQ(a->height, b->height) << "item " << item;
  ASSERT_EQ(a->pixels, b->pixels) << "item " << item;
  EXPECT_EQ(std::memcmp(&a->contentU0, &b->contentU0, 4 * sizeof(float)), 0) << "item " << item;
  ASSERT_EQ(bool(a->outline), bool(b->outline)) << "item " << item;
  if (!a->outline) return;
  const deduv::Outline &oa = *a->outline, &ob = *b->outline;
  EXPECT_EQ(oa.valid, ob.valid) << "item " << item;
  EXPECT_EQ(oa.kind, ob.kind) << "item " << item;
  ASSERT_EQ(oa.field.size(), ob.field.size()) << "item " << item;
  EXPECT_EQ(std::memcmp(oa.field.data(), ob.field.data(), oa.field.size() * sizeof(float)), 0) << "item " << item;
}

TEST(WorldFramePictures, MadeOnThePoolAsOneAfterAnother) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  // Two copies in two folders, so neither build finds the other's pictures
  // in the file cache.
  TempDir side, serial;
  const std::string sidePath = writeScene(side.path), serialPath = writeScene(serial.path);
  const auto sideWorld = deduv::loadWorld(sidePath), serialWorld = deduv::loadWorld(serialPath);
  ASSERT_EQ(sideWorld->errors, serialWorld->errors);

  const deduv::FlatFrame spread = deduv::buildWorldFrame(*sideWorld, 0, 24, 960, 540, true);
  // Inside a pool job the pieces run inline, in order.
  deduv::FlatFrame inOrder;
  deduv::workerPool().parallelFor(0, int32_t(deduv::WorkerPool::kInlineBelow), [&](int32_t lo, int32_t) {
    if (lo == 0) inOrder = deduv::buildWorldFrame(*serialWorld, 0, 24, 960, 540, true);
  });

  ASSERT_EQ(spread.items.size(), inOrder.items.size());
  ASSERT_TRUE(sideWorld->errors.empty()) << sideWorld->errors.front();
  int pictures = 0, placeholders = 0;
  for (size_t i = 0; i < spread.items.size(); ++i) {
    const deduv::FlatItem &a = spread.items[i], &b = inOrder.items[i];
    EXPECT_EQ(a.x, b.x) << "item " << i;
    EXPECT_EQ(a.y, b.y) << "item " << i;
    EXPECT_EQ(a.size, b.size) << "item " << i;
    EXPECT_EQ(a.rotation, b.rotation) << "item " << i;
    EXPECT_EQ(a.kind, b.kind) << "item " << i;
    EXPECT_EQ(a.pieceIndex, b.pieceIndex) << "item " << i;
    expectSamePicture(a.picture, b.picture, i);
    if (a.picture && a.picture->source.find("p") != std::string::npos && a.picture->outline) ++pictures;
    if (a.picture && a.picture->source.rfind("text:missing", 0) == 0) ++placeholders;
  }
  // The damaged, the cut-short and the missing file each stand as a label.
  EXPECT_EQ(placeholders, 3);
  EXPECT_GE(pictures, 10);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
