// Settings, panel descriptions, banners, specs and the dresser loader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "../core/test_files.h"
#include "house/description.h"
#include "house/helper.h"
#include "house/hooks.h"
#include "house/params.h"
#include "house/settings.h"
#include "house/spec.h"
#include "ofxsImageEffect.h"

// The support library asks every module for its effects; this program has none.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// The log hook holds this for each append, so calls arriving from different threads cannot corrupt
// the vector.
std::mutex g_logMutex;
std::vector<std::string> g_log;
// Returned by the debugText hook at each call, so a test can change it after the hooks are
// installed and the next description built picks it up.
std::string g_debugText;

// The lambdas capture nothing and reach the file-level variables directly, so the installed hooks
// do not depend on the lifetime of any fixture object.
void captureHooks() {
  house::CoreHooks hooks;
  hooks.log = [](const char* line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.push_back(line);
  };
  hooks.debugText = [] { return g_debugText; };
  house::setCoreHooks(hooks);
}

class House : public ::testing::Test {
 protected:
  // Puts back everything that outlives a single test: environment, log, debug words, hooks, loader
  // state and notice. The STANDIN_ switches set by a test are cleared here, not in TearDown.
  void SetUp() override {
    ::setenv("APPDATA", dir.path.c_str(), 1);
    ::setenv("STANDIN_LOG", dir.file("standin.log").c_str(), 1);
    ::unsetenv("STANDIN_API");
    ::unsetenv("STANDIN_SETUP");
    g_log.clear();
    g_debugText.clear();
    captureHooks();
    // A settled load result is kept between calls, so without this reset a test would see the
    // outcome of the one before it.
    house::resetHouseHelperForTesting();
    house::replaceNotice("");
  }
  void TearDown() override { ::unsetenv("APPDATA"); }
  // Replaces the whole file on each call, so cases in a loop do not pile up. Binary mode keeps
  // "\r\n" exactly as the test wrote it.
  void settings(const std::string& text) const {
    fs::create_directories(dir.path / "Tolvane" / "Vellora");
    std::ofstream((dir.path / "Tolvane" / "Vellora" / "settings.txt").string(), std::ios::binary) << text;
  }
  // Calls recorded on the helper's side, one per line: "api" for the version question, then "setup
  // <key> update=<0|1> png=<0|1>" for each description sent.
  std::vector<std::string> standin() const { return dir.lines("standin.log"); }
  TempDir dir;
};

TEST_F(House, SettingsFlagsMatchWholeLinesWithoutBlanksOrCase) {
  EXPECT_EQ(house::dataFolder(), dir.path.string() + "/Tolvane/Vellora");
  EXPECT_FALSE(house::settingsFlag("house_look=off"));  // no file
  // Blanks are dropped inside a line as well as around it, so "House_Look = OFF\r" matches.
  // "house_look=off please" does not, because the extra word stays part of the line being
  // compared.
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"", false},
      {"House_Look = OFF\r\n", true},
      {"other\n\t house_look\t=off", true},
      {"house_look=off please\n", false},
      {"house_look=on\n", false},
  };
  for (const auto& c : cases) {
    settings(c.text);
    EXPECT_EQ(house::settingsFlag("house_look=off"), c.on) << c.text;
  }
}

// Only the start of settings.txt is read, so a huge file costs one bounded
// read: a switch past the bound, or on the line that the bound cuts, is not
// seen; one inside it is, however much follows.
TEST_F(House, SettingsAreReadOnlyUpToTheirBound) {
  const std::size_t bound = house::kSettingsReadLimit;
  const std::string flag = "house_look=off\n";
  // Yields exactly n bytes, line feed included, which lets the cases place the flag to the byte. n
  // must be at least 1, as n - 1 would wrap around at zero.
  const auto filler = [](std::size_t n) { return std::string(n - 1, 'x') + "\n"; };
  // The flag line is 15 bytes. After filler(bound - 15) its line feed is the last byte read, so it
  // counts; after filler(bound - 4) only "hous" falls inside the bound, so it does not.
  const struct {
    const char* name;
    std::string text;
    bool on;
  } cases[] = {
      {"flag first, a huge line after", flag + std::string(3 * bound, 'y'), true},
      {"flag ending right at the bound", filler(bound - flag.size()) + flag + "more\n", true},
      {"flag cut by the bound", filler(bound - 4) + flag, false},
      {"flag after the bound", filler(bound) + flag, false},
      {"flag after one huge line", std::string(5 * bound, 'z') + "\n" + flag, false},
      {"flag last, without a line feed, inside the bound", filler(100) + "house_look=off", true},
  };
  for (const auto& c : cases) {
    settings(c.text);
    EXPECT_EQ(house::settingsFlag("house_look=off"), c.on) << c.name;
  }
  // Something that is not a regular file reads as no settings, at once.
  fs::remove(dir.path / "Tolvane" / "Vellora" / "settings.txt");
  // Opening a FIFO for plain reading blocks until a writer appears, and none ever does here, so a
  // lookup that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo((dir.path / "Tolvane" / "Vellora" / "settings.txt").c_str(), 0600), 0);
  EXPECT_FALSE(house::settingsFlag("house_look=off"));
}

// The eleven descriptions are pinned by reference files; set
// VELLORA_UPDATE_GOLDEN=1 to rewrite them after an intended change.
TEST_F(House, DescriptionsMatchTheReferenceTexts) {
  // Only the presence of the variable counts, so even a value of 0 rewrites the files. In that
  // mode nothing is compared.
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const house::HouseSpec* spec : house::houseSpecsInOrder()) {
    SCOPED_TRACE(spec->key);
    const std::string text = house::buildHouseSpecText(*spec);
    const std::string path = std::string(HOUSE_GOLDEN_DIR) + "/" + spec->key + ".txt";
    if (update) {
      std::ofstream(path, std::ios::binary) << text;
      continue;
    }
    // A reference file that is missing reads as empty text, so a newly added description fails
    // here until its file has been written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
  }
}

TEST_F(House, DescriptionFollowsNoticeAndDebugWords) {
  const house::HouseSpec& camera = house::cameraHouseSpec();
  std::string text = house::buildHouseSpecText(camera);
  EXPECT_NE(text.find("corner=V 1.0.2\nfooterLeft=HI-SCORE\n"), std::string::npos);
  // The "\\n" is a backslash and an n in the text, not a line feed. A real line feed ends a row,
  // so breaks inside a value must stay escaped, and "|" separates the entries.
  EXPECT_NE(text.find("explain=The soft dark edge\\naround your scene.|How the whole scene\\nrocks and drifts.\n"),
            std::string::npos);
  EXPECT_EQ(text.find("page2="), std::string::npos);
  EXPECT_EQ(text.find("log=1"), std::string::npos);

  // A notice only switches on the fixed update rows right after the corner row; its own wording
  // must not reach the description.
  house::replaceNotice("Version 2 is out");
  g_debugText = "house";
  text = house::buildHouseSpecText(camera);
  EXPECT_NE(text.find("corner=V 1.0.2\nupdate=Update available\nupdatePage="), std::string::npos);
  EXPECT_EQ(text.find("Version 2"), std::string::npos);
  EXPECT_NE(text.find("\nlog=1\n"), std::string::npos);
  // "hous" falls one letter short of the word that turns on log=1, while "robotshots" turns on
  // both robot and shots, although nothing separates them.
  g_debugText = "hous robotshots";
  text = house::buildHouseSpecText(camera);
  EXPECT_EQ(text.find("log=1"), std::string::npos);
  EXPECT_NE(text.find("\nrobot=1\nshots=1\n"), std::string::npos);

  const house::HouseSpec& tear = house::tearHouseSpec("edgewipe");
  text = house::buildHouseSpecText(tear);
  EXPECT_NE(text.find("\npages=TEAR|RIPPLE\n"), std::string::npos);
  EXPECT_NE(text.find("\npage0=Tear|Dorud\npage1=Ripple\n"), std::string::npos);
  // Addresses are compared, so an empty or unknown key must return the edgewipe object itself, not
  // an equal copy.
  EXPECT_EQ(&house::tearHouseSpec(""), &tear);
  EXPECT_EQ(&house::tearHouseSpec("nonsense"), &tear);
  EXPECT_STREQ(house::tearHouseSpec("curtain").key, "curtain");
}

TEST_F(House, ArtRowsAndBannersAreComplete) {
  // An unknown key gets a fallback row, so the lookup still yields a usable subtitle.
  EXPECT_STREQ(house::houseArt("no such effect").subtitle, "ELEMENT");
  EXPECT_EQ(house::houseArt("edgeroll").picture, house::houseArt("edgewipe").picture);
  EXPECT_STREQ(house::houseArt("camera").blink, "LIGHTS \xC2\xB7 CAMERA \xC2\xB7 DEDUV");
  for (const house::HouseSpec* spec : house::houseSpecsInOrder()) {
    const house::HouseArt& art = house::houseArt(spec->key);
    SCOPED_TRACE(spec->key);
    // The signature (8 bytes) and the whole IHDR chunk (25 bytes) make 33. Stopping here on a
    // shorter picture keeps the reads below in range.
    ASSERT_GT(art.pictureSize, 33u);
    // PNG signature, then IHDR: 1326 x 555, 8-bit RGB.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(art.picture), 8), "\x89PNG\r\n\x1a\n");
    // Skips the signature, the chunk length and the chunk type (8 + 4 + 4) to reach the width.
    const unsigned char* h = art.picture + 16;
    // PNG stores integers with the high byte first: 1326 is 00 00 05 2E, that is 5 * 256 + 46.
    EXPECT_EQ((h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3], 1326);
    EXPECT_EQ((h[4] << 24) | (h[5] << 16) | (h[6] << 8) | h[7], 555);
    EXPECT_EQ(h[8], 8);
    EXPECT_EQ(h[9], 2);
  }
  const house::HouseSpec& element = house::elementHouseSpec();
  EXPECT_EQ(house::pageButtonHint(element, 0), "Pick a look, then make the deduv yours.");
  EXPECT_EQ(house::pageButtonHint(element, 3), "");
  EXPECT_EQ(house::pageChoiceLabel(element, 1, true), "MOTION page (showing)");
  EXPECT_EQ(house::pageChoiceLabel(element, 1, false), "Show the MOTION page");
}

TEST_F(House, AbsentDresserSettlesAtOnce) {
  // Replaces the reset done in SetUp with one that names a library that cannot be found. The
  // second load must repeat the same status, and neither may log.
  house::resetHouseHelperForTesting("NoSuchDresser.so");
  house::HouseHelper h = house::loadHouseHelper();
  EXPECT_TRUE(h.settled);
  EXPECT_FALSE(h.loaded);
  EXPECT_EQ(h.status, "helper not loaded");
  h = house::loadHouseHelper();
  EXPECT_EQ(h.status, "helper not loaded");
  EXPECT_TRUE(g_log.empty());
}

TEST_F(House, SettingsSwitchKeepsTheDresserUnloaded) {
  settings("HOUSE_LOOK = off\r\n");
  const house::HouseHelper h = house::loadHouseHelper();
  EXPECT_EQ(h.status, "switched off in settings.txt");
  // Not even "api" was recorded, so the switch takes effect before the helper is asked anything.
  EXPECT_TRUE(standin().empty());
}

TEST_F(House, DresserOfAnotherVersionIsNeverUsed) {
  ::setenv("STANDIN_API", "2", 1);
  house::HouseHelper h = house::loadHouseHelper();
  EXPECT_EQ(h.status, "helper is a different version");
  EXPECT_TRUE(h.settled);
  EXPECT_FALSE(h.loaded);
  EXPECT_EQ(h.setup, nullptr);
  ::setenv("STANDIN_API", "1", 1);
  // The version would match now, but the earlier verdict is settled; the single "api" line shows
  // that the helper was not asked again.
  h = house::loadHouseHelper();
  EXPECT_EQ(h.status, "helper is a different version");
  EXPECT_EQ(standin(), std::vector<std::string>{"api"});
}

TEST_F(House, RefusedSetupIsRetriedFromTheFirstEffect) {
  ::setenv("STANDIN_SETUP", "0", 1);
  house::HouseHelper h = house::loadHouseHelper();
  EXPECT_EQ(h.status, "no Qt interface (yet)");
  // A refusal leaves the result unsettled, which is what allows the next load to try again. The
  // round also stops at the first refused description, so only element was sent.
  EXPECT_FALSE(h.settled);
  EXPECT_EQ(standin(), (std::vector<std::string>{"api", "setup element update=0 png=1"}));
  EXPECT_EQ(g_log, std::vector<std::string>{
                       "house setup element -> 0 (1 = done on the interface thread, 2 = queued to it)"});

  ::setenv("STANDIN_SETUP", "2", 1);
  h = house::loadHouseHelper();
  EXPECT_TRUE(h.loaded);
  EXPECT_TRUE(h.settled);
  EXPECT_EQ(h.status, "loaded");
  const std::vector<std::string> calls = standin();
  ASSERT_EQ(calls.size(), 13u);  // api, the refused element, then all eleven
  const char* order[] = {"element", "background", "edgewipe", "centerpunch", "curtain", "edgeroll",
                         "canvasmove", "camera", "letters", "text", "emoji"};
  // Index 2 skips the first round's two lines. Setups start there directly, so the retry does not
  // repeat the version question but does send element again.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(calls[2 + i], std::string("setup ") + order[i] + " update=0 png=1");
  EXPECT_EQ(g_log.back(), "house setup emoji -> 2 (1 = done on the interface thread, 2 = queued to it)");
  // Once loaded, a further call sends nothing, so the count stays at 13.
  house::loadHouseHelper();
  EXPECT_EQ(standin().size(), 13u);
}

TEST_F(House, UpdateNoticesResendOnlyWhenTheyChange) {
  ASSERT_TRUE(house::loadHouseHelper().loaded);
  // Baseline after the initial load, so the counts below cover only what the notices cause.
  const size_t before = standin().size();
  house::onUpdateNotice("1.1 is out");
  // The repeated notice adds no calls: the total grows by 11, one per description, not by 22.
  house::onUpdateNotice("1.1 is out");
  std::vector<std::string> calls = standin();
  ASSERT_EQ(calls.size(), before + 11);
  EXPECT_EQ(calls[before], "setup element update=1 png=1");
  // Clearing the notice is a change too, so all eleven go out again, now with update=0.
  house::onUpdateNotice("");
  calls = standin();
  ASSERT_EQ(calls.size(), before + 22);
  EXPECT_EQ(calls.back(), "setup emoji update=0 png=1");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "update notice: none"), g_log.end());
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "update notice: 1.1 is out"), g_log.end());
}

TEST_F(House, SpecsHaveTheirPagesAndGroups) {
  const house::HouseSpec& emoji = house::emojiHouseSpec();
  EXPECT_EQ(emoji.pageCount(), 4);
  // Must hold before groups[11] is read. Pages count from zero, so page 3 below is the last of the
  // four.
  ASSERT_EQ(emoji.groups.size(), 12u);
  EXPECT_STREQ(emoji.groups[0].name, "emojiGroup");
  EXPECT_EQ(emoji.groups[11].page, 3);
  EXPECT_EQ(house::cameraHouseSpec().pageCount(), 2);
  EXPECT_EQ(house::houseSpecsInOrder().size(), 11u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
