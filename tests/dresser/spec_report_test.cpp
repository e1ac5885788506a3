// Reading the panel spec, the exports' return codes and hand-over to the
// interface thread, and the report text.
#include <QBuffer>
#include <QThread>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "dresser_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The tests here follow a panel's text description from raw text to style, and the exported
// functions from call to effect. The description tests call readDescription directly, one table
// row per parsing rule. The DresserApi tests go through the exports: on the interface thread a
// call acts at once and returns 1, while from a worker thread it returns 2 and takes effect only
// when the test pumps events. Delayed presses then wait for the fixture's clock as well.
struct DescriptionCase {
  const char* name;
  const char* spec;
  std::function<void(const tlv::ProductStyle&)> check;
};

// Encodes a plain image in memory; tests choose an unusual size such as 3x2, so that they can
// recognise it after decoding.
QByteArray pngBytes(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

}  // namespace

TEST(DresserDescription, GoodAndBrokenDescriptions) {
  const std::vector<DescriptionCase> cases = {
      {"empty gives the defaults", "",
       [](const tlv::ProductStyle& s) {
         EXPECT_EQ(s.title, "TITLE");
         EXPECT_EQ(s.seedLabel, "SEED");
         EXPECT_EQ(s.footerLeft, "HI-SCORE");
         EXPECT_EQ(s.wash, 115);
         EXPECT_EQ(s.artGain, 1.0);
         EXPECT_EQ(s.titleColor, QColor("#ffd23f"));
         // Here -1 stands for no switch page, since 0 is a valid page index.
         EXPECT_EQ(s.switchPage, -1);
       }},
      {"lines without a key are skipped; the key is trimmed, the value is not",
       "=title=X\nno equals here\n title = Big\n",
       [](const tlv::ProductStyle& s) { EXPECT_EQ(s.title, " Big"); }},
      {"a carriage return stays in the value", "subtitle=Sub\r\n",
       [](const tlv::ProductStyle& s) { EXPECT_EQ(s.subtitle, "Sub\r"); }},
      {"line breaks in the title only", "title=ONE\\nTWO\nsubtitle=a\\nb",
       [](const tlv::ProductStyle& s) {
         // The C++ literal holds a backslash followed by the letter n. In the title that pair
         // turns into a real line break, while the subtitle keeps both characters.
         EXPECT_EQ(s.title, "ONE\nTWO");
         EXPECT_EQ(s.subtitle, "a\\nb");
       }},
      {"explain keeps empty items and breaks lines", "explain=a\\nb||c",
       [](const tlv::ProductStyle& s) { EXPECT_EQ(s.explain, QStringList({"a\nb", "", "c"})); }},
      {"pages and page groups", "pages=LOOK|MOTION\npage1=Movement|Canvas\npage3=|x",
       [](const tlv::ProductStyle& s) {
         EXPECT_EQ(s.pages, QStringList({"LOOK", "MOTION"}));
         EXPECT_EQ(s.pageGroups[1], QStringList({"Movement", "Canvas"}));
         // A leading separator yields an empty first item, so the positions of later labels do not
         // shift.
         EXPECT_EQ(s.pageGroups[3], QStringList({"", "x"}));
         // Canvas is the second label of page1, so the lookup returns the page number 1, not its
         // position in the list. Matching is case-sensitive, and an unknown label gives -1.
         EXPECT_EQ(tlv::pageOfLabel(s, "Canvas"), 1);
         EXPECT_EQ(tlv::pageOfLabel(s, "canvas"), -1);
       }},
      {"a bad colour keeps the default, a good one replaces it", "titleColor=notacolour\nshadow1= #123456 ",
       [](const tlv::ProductStyle& s) {
         EXPECT_EQ(s.titleColor, QColor("#ffd23f"));
         // The colour is found despite the spaces around it, although a text value such as the
         // title keeps its spaces.
         EXPECT_EQ(s.shadow1, QColor("#123456"));
       }},
      {"wash and artGain are clamped, garbage reads as 0", "wash=300\nartGain=5",
       [](const tlv::ProductStyle& s) {
         // The upper limits are 255 for the wash and 2.0 for the gain, so 300 and 5 are cut down
         // to them.
         EXPECT_EQ(s.wash, 255);
         EXPECT_EQ(s.artGain, 2.0);
       }},
      {"negative wash and gain", "wash=-4\nartGain=-1",
       [](const tlv::ProductStyle& s) {
         EXPECT_EQ(s.wash, 0);
         EXPECT_EQ(s.artGain, 0.0);
       }},
      {"not numbers", "wash=lots\nartGain=nan",
       [](const tlv::ProductStyle& s) {
         // Unreadable text gives 0, not the default of 115. The gain needs its own case because Qt
         // parses "nan" as a real NaN, which ordinary comparisons do not clamp.
         EXPECT_EQ(s.wash, 0);
         EXPECT_EQ(s.artGain, 0.0);
       }},
      {"robotSwitch needs exactly four items", "robotSwitch=Keyer|2|1",
       [](const tlv::ProductStyle& s) {
         // With three items the whole line is dropped, so even the readable name and page stay at
         // their defaults.
         EXPECT_EQ(s.switchRow, "");
         EXPECT_EQ(s.switchPage, -1);
         EXPECT_EQ(s.switchFirst, 1);
         EXPECT_EQ(s.switchSecond, 0);
       }},
      {"robotSwitch with four items", "robotSwitch=Keyer|2|x|0",
       [](const tlv::ProductStyle& s) {
         EXPECT_EQ(s.switchRow, "Keyer");
         EXPECT_EQ(s.switchPage, 2);
         // The line has four items and is accepted, but "x" is no number and becomes 0 in place of
         // the default 1.
         EXPECT_EQ(s.switchFirst, 0);
       }},
      {"flags are on only for exactly 1 or left", "titleLayout= left \nshade=1\ngrain=yes\ntorn= 1",
       [](const tlv::ProductStyle& s) {
         EXPECT_TRUE(s.leftLayout);
         EXPECT_TRUE(s.shade);
         // Spaces around the value are trimmed, so " 1" and " left " count, but "yes" does not.
         EXPECT_FALSE(s.grain);
         EXPECT_TRUE(s.torn);
       }},
      {"a later line wins; unknown keys are ignored", "title=A\nTitle=B\ntitle=C\nbogus=1",
       [](const tlv::ProductStyle& s) { EXPECT_EQ(s.title, "C"); }},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(tlv::readDescription(QString::fromUtf8(c.spec)).style);
  }
  // These three flags sit beside the style, not in it. Unlike the title, where the last line wins,
  // a log=1 is not taken back by a later log=0.
  const tlv::ReadDescription flags = tlv::readDescription("log=1\nlog=0\nrobot=0\nshots= 1");
  EXPECT_TRUE(flags.log);
  EXPECT_FALSE(flags.robot);
  EXPECT_TRUE(flags.shots);
}

// Round trip for each product's spec: the description is generated, read back, and must lead every
// group label to the page it has in the spec.
TEST(DresserDescription, PluginDescriptionsRead) {
  for (const house::HouseSpec* spec : house::houseSpecsInOrder()) {
    SCOPED_TRACE(spec->key);
    const tlv::ProductStyle s = tlv::readDescription(QString::fromStdString(houseDescription(*spec))).style;
    EXPECT_EQ(s.pages.size(), spec->pageCount());
    for (const house::HouseGroup& g : spec->groups) EXPECT_EQ(tlv::pageOfLabel(s, g.label), g.page) << g.label;
    // Differs from the default of 115, so it proves that the value came from the description.
    EXPECT_EQ(s.wash, 96);
    EXPECT_EQ(s.seedLabel, "SEED");
  }
}

using DresserApi = DresserTest;

TEST_F(DresserApi, ReturnCodesAndCopiedArguments) {
  EXPECT_EQ(tlvhouse_api(), 1);
  // The caller's buffers are gone before the queued setup runs.
  std::atomic<int> queued{-1};
  std::thread worker([&] {
    std::string key = "zeta", spec = "title=Z\nsubtitle=queued";
    QByteArray art = pngBytes(3, 2);
    queued = tlvhouse_setup(key.c_str(), spec.c_str(), reinterpret_cast<const unsigned char*>(art.data()),
                            art.size());
    // Overwrites the arguments as soon as the call returns. A setup that had kept the pointers
    // could not find the key "zeta" later.
    std::fill(key.begin(), key.end(), 'x');
    std::fill(spec.begin(), spec.end(), 'x');
    art.fill('x');
  });
  worker.join();
  EXPECT_EQ(queued, 2);
  // The worker has finished, but no events have been pumped yet, so the style must not exist.
  EXPECT_EQ(tlv::state().styles.count("zeta"), 0u);
  pumpEvents();
  ASSERT_EQ(tlv::state().styles.count("zeta"), 1u);
  EXPECT_EQ(tlv::state().styles["zeta"].subtitle, "queued");
  EXPECT_EQ(tlv::state().styles["zeta"].art.size(), QSize(3, 2));
  // The Keeper made by the queued setup lives on the interface thread.
  ASSERT_NE(tlv::state().keeper, nullptr);
  EXPECT_EQ(tlv::state().keeper->thread(), QApplication::instance()->thread());

  // On the interface thread the setup is done before the call returns, and a null spec with null
  // art still registers the product.
  EXPECT_EQ(tlvhouse_setup("alpha", nullptr, nullptr, 0), 1);
  EXPECT_EQ(tlv::state().styles.count("alpha"), 1u);
  EXPECT_EQ(tlvhouse_cmd("rescan"), 1);
  // A null command also gets 1, so this code does not tell whether the command did anything.
  EXPECT_EQ(tlvhouse_cmd(nullptr), 1);
}

TEST_F(DresserApi, ReportText) {
  const std::string empty = tlvhouse_report();
  // Both searches must end at the same position, which means the expected text starts right where
  // the product part begins.
  EXPECT_EQ(empty.find(" | products 0 | panels dressed 0, re-dressed 0, retries 0, fell back 0 | covers showing 0"),
            empty.find(" | products"));
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // starts-with test.
  EXPECT_EQ(empty.rfind("TlvHouseDeduv 1 | Qt ", 0), 0u);
  EXPECT_EQ(empty.find(" | note: "), std::string::npos);

  const QByteArray art = pngBytes(4, 3);
  tlvhouse_setup("b", "", reinterpret_cast<const unsigned char*>(art.data()), art.size());
  // Nine bytes that are no image: the product is still registered and is reported as having no
  // art, just like one given a null pointer.
  tlvhouse_setup("a", "", reinterpret_cast<const unsigned char*>("not a png"), 9);
  tlvhouse_setup("B", "", nullptr, 0);
  const std::string r = tlvhouse_report();
  EXPECT_NE(r.find(" | fonts: Press Start 2P ok, VT323 ok"), std::string::npos) << r;
  // The list is sorted by key with capitals first, whatever the setup order: set up as b, a, B,
  // reported as B, a, b.
  EXPECT_NE(r.find(" | products 3 [B: art none] [a: art none] [b: art 4x3] | panels dressed 0"), std::string::npos)
      << r;
  tlv::state().fallbackNote = "something";
  // r is a copy of the earlier report, so skipping its length leaves just what was added, and the
  // note must come last.
  EXPECT_EQ(std::string(tlvhouse_report()).substr(r.size()), " | note: something");
}

// A report asked for on one thread must not change the text another thread
// holds; off the interface thread the text is the fixed one.
TEST_F(DresserApi, ReportTextSurvivesOtherThreadsCalls) {
  tlvhouse_setup("element", "title=E", nullptr, 0);
  // Keeps the raw pointer on purpose, since the test is about the text behind it; the copy below
  // is the reference.
  const char* mine = tlvhouse_report();
  const std::string copy = mine;
  ASSERT_NE(copy.find("[element: art none]"), std::string::npos);
  std::string theirs;
  std::thread([&] { theirs = tlvhouse_report(); }).join();
  EXPECT_EQ(theirs, "TlvHouseDeduv: not on the interface thread");
  EXPECT_EQ(std::string(mine), copy);

  // Workers only ever set this to false, so one wrong answer in any of the 800 calls is
  // remembered.
  std::atomic<bool> allFixed{true};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const char* r = tlvhouse_report();
        if (std::strcmp(r, "TlvHouseDeduv: not on the interface thread") != 0) allFixed = false;
      }
    });
  }
  for (int i = 0; i < 50; ++i) tlvhouse_report();
  // Taken while workers may still be calling and compared again after they have all ended.
  const char* again = tlvhouse_report();
  const std::string againCopy = again;
  for (std::thread& w : workers) w.join();
  EXPECT_TRUE(allFixed);
  EXPECT_EQ(std::string(again), againCopy);
  EXPECT_EQ(againCopy, copy);
}

TEST_F(DresserApi, CommandsFromAWorkerRunOnTheInterfaceThread) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "11111111");
  show();
  setupAll();
  settle();
  QThread* pressedOn = nullptr;
  QObject::connect(panel->button("loadPreset"), &QPushButton::clicked, [&] { pressedOn = QThread::currentThread(); });
  std::atomic<int> rc{-1};
  std::thread worker([&] { rc = tlvhouse_cmd("clicklater 0\tvlp:slot id=11111111\tLoad Preset"); });
  worker.join();
  EXPECT_EQ(rc, 2);
  // The join proves only that the command was handed over; nothing has run on the interface thread
  // yet.
  EXPECT_EQ(panel->presses("loadPreset"), 0);
  pumpEvents();
  EXPECT_EQ(panel->presses("loadPreset"), 0);  // queued to the clock, not pressed yet
  // Moving the clock by zero fires what is already due, so a delay of 0 still needs this step.
  clock.advanceBy(0);
  EXPECT_EQ(panel->presses("loadPreset"), 1);
  EXPECT_EQ(pressedOn, QApplication::instance()->thread());
}

TEST_F(DresserApi, ClicklaterDelaysAndMalformedCommands) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "22222222");
  show();
  setupAll();
  settle();
  const auto press = [&](const std::string& cmd) { return tlvhouse_cmd(cmd.c_str()); };
  // The delay is capped at 10000 ms: nothing happens after 9999, and the press comes with the next
  // millisecond.
  press("clicklater 99999\tvlp:slot id=22222222\tLoad Preset");
  clock.advanceBy(9999);
  EXPECT_EQ(panel->presses("loadPreset"), 0);
  clock.advanceBy(1);
  EXPECT_EQ(panel->presses("loadPreset"), 1);
  // A negative delay counts as 0, so the press is due without the clock moving.
  press("clicklater -5\tvlp:slot id=22222222\tLoad Preset");
  clock.advanceBy(0);
  EXPECT_EQ(panel->presses("loadPreset"), 2);
  // Malformed in turn: one field too few, one too many, a capital letter in the command word, and
  // a tab where the space before the delay belongs.
  press("clicklater 0\tLoad Preset");
  press("clicklater 0\ta\tb\tLoad Preset");
  press("Rescan");
  press("clicklater\t0\tvlp:slot id=22222222\tLoad Preset");
  // Goes well beyond the 10000 ms cap, so a press scheduled by any of the malformed commands would
  // have happened by now.
  clock.advanceBy(20000);
  EXPECT_EQ(panel->presses("loadPreset"), 2);
}

}}  // namespace VELLORA_TEST_FILE
