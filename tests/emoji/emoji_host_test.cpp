// Vellora Emojis through the host: an animated emoji on deduv, the Showing
// row, a saved emoji code, a library built by the generator, and the
// labelled pieces that stand in when the catalogue, the library or a strip
// is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "registry.h"
#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

const char* kEmoji = "com.tolvane.vellora.emoji";
constexpr int kW = 192, kH = 108;

// Pixels with some coverage, and the summed difference of two images.
size_t covered(const vh::Image& img) {
  size_t n = 0;
  for (size_t i = 3; i < img.pixels.size(); i += 4) n += img.pixels[i] > 0.5f;
  return n;
}
double difference(const vh::Image& a, const vh::Image& b) {
  double d = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) d += std::abs(a.pixels[i] - b.pixels[i]);
  return d;
}
// Dark ink: the labels are drawn in near-black on the white card.
size_t inked(const vh::Image& img) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    n += img.pixels[i + 3] > 0.9f && img.pixels[i] < 0.3f && img.pixels[i + 1] < 0.3f && img.pixels[i + 2] < 0.3f;
  return n;
}
// Strong yellow: the light bulb.
size_t yellow(const vh::Image& img) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    n += img.pixels[i + 3] > 0.9f && img.pixels[i] > 0.7f && img.pixels[i + 1] > 0.6f && img.pixels[i + 2] < 0.4f;
  return n;
}

// The menu position of a sheet in the bundle's catalogue (rows with a label).
int menuIndex(const std::string& sheet) {
  std::ifstream in(fs::path(VELLORA_BUNDLE) / "Contents/Resources/vellora-emojis-1.1.1/catalog.tsv");
  std::string line;
  int index = -1;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cells.push_back(c);
    if (cells.size() < 8 || cells[7].empty()) continue;  // a tone sheet: no menu row
    ++index;
    if (cells[1] == sheet) return index;
  }
  return -1;
}

class Emoji : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag");
    ::unsetenv("VELLORA_EMOJIS_LIBRARY");
    ::setenv("VELLORA_MYPRESET_DIR", dir.file("presets").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VELLORA_EMOJIS_LIBRARY"); }

  std::unique_ptr<vh::Instance> make(const std::string& bundlePath = VELLORA_BUNDLE, int w = kW, int h = kH) {
    std::string err;
    bundle = vh::Bundle::open(bundlePath, &err);
    EXPECT_TRUE(bundle) << err;
    if (!bundle) return nullptr;
    vh::InstanceSettings s;
    s.context = "generator";
    s.width = w;
    s.height = h;
    auto inst = vh::Instance::create(*bundle, kEmoji, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  static vh::Image render(vh::Instance& inst, double t = 0) {
    vh::RenderRequest req;
    req.time = t;
    vh::RenderResult r = inst.render(req);
    EXPECT_EQ(r.status, kOfxStatOK) << r.failedAction;
    return r.image;
  }

  std::string showing(vh::Instance& inst) {
    vh::ParamValue v;
    EXPECT_EQ(inst.getParam("showing", v), kOfxStatOK);
    return v.text;
  }

  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(Emoji, TheDefaultLightBulbAnimatesOverTwentyFourFrames) {
  auto inst = make();
  ASSERT_TRUE(inst);
  EXPECT_EQ(showing(*inst), "Light Bulb");
  std::vector<vh::Image> frames;
  for (int t = 0; t < 24; ++t) frames.push_back(render(*inst, t));
  for (const vh::Image& f : frames) {
    EXPECT_GT(covered(f), size_t(kW * kH / 20));
    EXPECT_GT(yellow(f), size_t(200));
  }
  // Stop motion holds poses, but the glow and the card move over the second.
  int changes = 0;
  for (int t = 1; t < 24; ++t) changes += difference(frames[size_t(t)], frames[size_t(t - 1)]) > 1.0;
  EXPECT_GE(changes, 2);
  std::string err;
  ASSERT_TRUE(vh::writePng(dir.file("bulb-0.png"), frames[0], err)) << err;
}

TEST_F(Emoji, SearchShowingAndTheSavedCode) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("search", vh::ParamValue(std::string("FIRE "))), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Fire");
  ASSERT_EQ(inst->setParam("play", vh::ParamValue(3)), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Fire, plays once");
  ASSERT_EQ(inst->setParam("search", vh::ParamValue(std::string(""))), kOfxStatOK);
  ASSERT_EQ(inst->setParam("play", vh::ParamValue(0)), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Light Bulb");  // empty search: the list, kept by the code
  // The thumbs up with a skin tone, picked from the list by the user.
  ASSERT_EQ(inst->setParam("pickBy", vh::ParamValue(0)), kOfxStatOK);
  const int thumbs = menuIndex("1f44d");
  ASSERT_GE(thumbs, 0);
  ASSERT_EQ(inst->setParam("emoji", vh::ParamValue(thumbs)), kOfxStatOK);
  vh::ParamValue code;
  ASSERT_EQ(inst->getParam("emojiCode", code), kOfxStatOK);
  EXPECT_EQ(code.text, "1f44d");
  ASSERT_EQ(inst->setParam("skinTone", vh::ParamValue(5)), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Thumbs Up: Dark Skin Tone");
  const vh::Image dark = render(*inst, 0);
  EXPECT_GT(covered(dark), size_t(kW * kH / 20));
  // The check mark plays once and holds on its last frame.
  ASSERT_EQ(inst->setParam("skinTone", vh::ParamValue(0)), kOfxStatOK);
  ASSERT_EQ(inst->setParam("emoji", vh::ParamValue(menuIndex("2705"))), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Check Mark Button, plays once and holds");
}

// Strong green: the check mark's box.
size_t green(const vh::Image& img) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    n += img.pixels[i + 3] > 0.9f && img.pixels[i + 1] > 0.5f && img.pixels[i] < 0.5f && img.pixels[i + 2] < 0.4f;
  return n;
}

TEST_F(Emoji, TheGreenKeyerTakesTheGreenOutOfTheEmojiAndTheCardFollows) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("search", vh::ParamValue(std::string("check"))), kOfxStatOK);
  const vh::Image plain = render(*inst, 40);
  ASSERT_GT(green(plain), size_t(kW * kH / 20));
  // The emoji's green is a yellowish one, not a screen green: weighed against
  // blue alone (balance 0) and with a strong gain, it goes.
  ASSERT_EQ(inst->setParam("keyer", vh::ParamValue(1)), kOfxStatOK);
  ASSERT_EQ(inst->setParam("screenGain", vh::ParamValue(6.0)), kOfxStatOK);
  ASSERT_EQ(inst->setParam("screenBalance", vh::ParamValue(0.0)), kOfxStatOK);
  const vh::Image keyed = render(*inst, 40);
  EXPECT_LT(green(keyed), green(plain) / 20);
  // Only the white tick is left, so the card shrinks around it.
  EXPECT_LT(covered(keyed), covered(plain) / 2);
  EXPECT_GT(covered(keyed), size_t(100));
  // Another time on the same held emoji frame reuses the keyed picture: same pixels.
  EXPECT_LT(difference(render(*inst, 40), keyed), 1e-3);
}

TEST_F(Emoji, WithoutTheCatalogueTheFrameSaysSoAndTheRenderSucceeds) {
  const fs::path copy = dir.path / "VelloraSuite.ofx.bundle";
  fs::copy(VELLORA_BUNDLE, copy, fs::copy_options::recursive);
  fs::remove(copy / "Contents/Resources/vellora-emojis-1.1.1/catalog.tsv");
  auto inst = make(copy.string(), 480, 270);
  ASSERT_TRUE(inst);
  EXPECT_EQ(showing(*inst), "");
  for (double t : {0.0, 12.0}) {
    const vh::Image img = render(*inst, t);
    EXPECT_GT(inked(img), size_t(50)) << t;
    EXPECT_EQ(yellow(img), 0u);
  }
}

// The library state is looked at again at most every three seconds per
// process; the second test waits that long only when both run in one process.
bool g_libraryChecked = false;

TEST_F(Emoji, LibraryEmojiShowTheNotInstalledPiece) {
  ::setenv("VELLORA_EMOJIS_LIBRARY", dir.file("library").c_str(), 1);
  auto inst = make(VELLORA_BUNDLE, 480, 270);
  ASSERT_TRUE(inst);
  g_libraryChecked = true;
  ASSERT_EQ(inst->setParam("search", vh::ParamValue(std::string("pizza"))), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Light Bulb");  // the search skips library emoji
  ASSERT_EQ(inst->setParam("emojiCode", vh::ParamValue(std::string("1f355"))), kOfxStatOK);
  ASSERT_EQ(inst->setParam("pickBy", vh::ParamValue(0)), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Pizza -- Vellora Emojis Library not installed");
  const vh::Image img = render(*inst, 0);
  EXPECT_GT(inked(img), size_t(50));
  EXPECT_EQ(yellow(img), 0u);
}

// Strong orange-red and yellow: the pizza's crust, cheese and pepperoni.
size_t warm(const vh::Image& img) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    n += img.pixels[i + 3] > 0.9f && img.pixels[i] > 0.6f && img.pixels[i + 2] < 0.35f;
  return n;
}

TEST_F(Emoji, ALibraryBuiltByTheGeneratorIsFoundAndItsEmojiRender) {
  // A small library through the same code path as the full one: two sheets.
  const std::string library = dir.file("built-library");
  resgen::RunSettings settings;
  settings.outDir = library;
  settings.threads = 2;
  std::vector<std::string> errors;
  ASSERT_TRUE(resgen::writeEmojiLibrary(settings, {"1f355", "1f436"}, &errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(fs::exists(fs::path(library) / "strips/1f355_r0.png"));
  EXPECT_TRUE(fs::exists(fs::path(library) / "LICENSE-Noto-Color-Emoji.txt"));
  EXPECT_FALSE(fs::exists(fs::path(library) / "strips/1f600_r0.png"));  // a Starter sheet stays in the bundle
  ::setenv("VELLORA_EMOJIS_LIBRARY", library.c_str(), 1);
  if (g_libraryChecked) std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  auto inst = make(VELLORA_BUNDLE, 480, 270);
  ASSERT_TRUE(inst);
  g_libraryChecked = true;
  // Installed, the search reaches library emoji too.
  ASSERT_EQ(inst->setParam("search", vh::ParamValue(std::string("pizza"))), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Pizza");
  const vh::Image img = render(*inst, 0);
  EXPECT_GT(warm(img), size_t(2000));
  EXPECT_EQ(inked(img), 0u);  // no label card
  bool failed = false;
  for (const std::string& l : dir.lines("VelloraSuite-diag.txt")) failed |= l.find("can't read") != std::string::npos;
  EXPECT_FALSE(failed);
}

TEST_F(Emoji, AnInstalledLibraryWithoutTheStripShowsTheMissingFilePiece) {
  fs::create_directories(dir.path / "library");
  dir.write("library/index.txt", "vellora-emojis-library 1 1.0.0\n");
  ::setenv("VELLORA_EMOJIS_LIBRARY", dir.file("library").c_str(), 1);
  if (g_libraryChecked) std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  auto inst = make(VELLORA_BUNDLE, 480, 270);
  ASSERT_TRUE(inst);
  g_libraryChecked = true;
  ASSERT_EQ(inst->setParam("emojiCode", vh::ParamValue(std::string("1f355"))), kOfxStatOK);
  ASSERT_EQ(inst->setParam("pickBy", vh::ParamValue(0)), kOfxStatOK);
  EXPECT_EQ(showing(*inst), "Pizza");
  const vh::Image img = render(*inst, 0);
  EXPECT_GT(inked(img), size_t(50));
  bool logged = false;
  for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
    logged |= l.find("emoji t=0.0: can't read " + dir.file("library") + "/strips/1f355_r0.png") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The emoji saves the element's rows, so its Save hint is the element's.
TEST_F(Emoji, SavePresetHintIsTheElementsOne) {
  std::string err;
  bundle = vh::Bundle::open(VELLORA_BUNDLE, &err);
  ASSERT_TRUE(bundle) << err;
  const struct {
    const char* id;
    const char* context;
  } effects[] = {{kEmoji, "generator"}, {"com.tolvane.vellora.element", "filter"}};
  for (const auto& e : effects) {
    const vh::ContextDescription* cd = bundle->describeInContext(e.id, e.context, &err);
    ASSERT_TRUE(cd) << e.id << ": " << err;
    const vh::ParamDescription* save = cd->param("savePreset");
    ASSERT_TRUE(save) << e.id;
    EXPECT_EQ(save->hint,
              "Save this clip's look, screen controls and movement (and the name) into the slot. "
              "Asks first if the slot is already used.")
        << e.id;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
