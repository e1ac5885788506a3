// The log file and the diagnostic robot, on the hand-moved clock.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "dresser_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// These tests run the dresser with its log folder redirected to a temporary one, then read back
// what it wrote. SetUp points the folder variables at that folder before any setup call,
// setupElement hands over the element's description with extra flag lines, and logLines returns
// the log without its time column. The robot tests move the clock in small steps, so the log lines
// and the fake panel's press counts tell the same story from two sides.
class DresserLog : public DresserTest {
 protected:
  void SetUp() override {
    DresserTest::SetUp();
    // A failure here leaves SetUp before any variable is touched; the test body is then skipped,
    // but TearDown still runs, with an empty saved list.
    ASSERT_TRUE(temp.isValid());
    // The log goes to the per-user folder; QTemporaryDir makes it 0700.
    // TEMP too: the log lived there once and must not be written there now.
    for (const char* name : kFolderVars) {
      // An empty optional marks a variable that was not set, which is different from one set to an
      // empty value, so TearDown knows whether to restore or remove it.
      saved << (qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
      qputenv(name, QFile::encodeName(temp.path()));
    }
  }
  void TearDown() override {
    // Counts over saved, not over kFolderVars, so only variables that SetUp really replaced are
    // put back. Both lists share one order, which pairs them by index.
    for (int i = 0; i < saved.size(); ++i) {
      if (saved[i]) qputenv(kFolderVars[i], *saved[i]);
      else qunsetenv(kFolderVars[i]);
    }
    DresserTest::TearDown();
  }
  static constexpr const char* kFolderVars[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TEMP"};
  QStringList logLines() {
    QFile f(temp.path() + "/TlvHouseDeduv-log.txt");
    // A missing log gives an empty list, so callers must check for that before they use first() or
    // last().
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.isEmpty()) out << QString::fromUtf8(line).mid(9);  // after the "%8lld " time
    return out;
  }
  // The extra text starts with a line break so that its first flag gets a line of its own, however
  // the generated description ends.
  void setupElement(const char* extra) {
    const std::string text = houseDescription(house::elementHouseSpec()) + extra;
    const QByteArray art = houseBanner(house::elementHouseSpec());
    tlvhouse_setup("element", text.c_str(), reinterpret_cast<const unsigned char*>(art.constData()), art.size());
  }
  // As a member it outlives TearDown, so the folder still exists while the base fixture shuts
  // down.
  QTemporaryDir temp;
  QList<std::optional<QByteArray>> saved;
};

}  // namespace

TEST_F(DresserLog, AtMost3001LinesAProcess) {
  setupElement("\nlog=1\n");
  QStringList lines = logLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "setup element (keeper installed now)");
  // Together with the setup line this asks for more lines than the cap allows, so the surplus
  // calls must be dropped without a trace.
  for (int i = 0; i < 3100; ++i) tlv::houseLog("x");
  lines = logLines();
  EXPECT_EQ(lines.size(), 3001);
  // A later setup with log=0 leaves the log on.
  tlv::state().logLines = 0;
  setupElement("\nlog=0\n");
  // Resetting the counter makes room again, and the second setup adds exactly one line: 3001 + 1 =
  // 3002.
  EXPECT_EQ(logLines().size(), 3002);
  EXPECT_EQ(logLines().last(), "setup element (keeper already on)");
}

// The log sits in the per-user folder and is never written through a link:
// the target of a planted link stays as it was.
TEST_F(DresserLog, LinkAtTheLogPathIsNotFollowed) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.path() + "/victim.txt";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("victim\n");
  }
  // The link has to be in place before setup, so that the log path is already taken when the first
  // line is due.
  ASSERT_TRUE(QFile::link(victim, temp.path() + "/TlvHouseDeduv-log.txt"));
  setupElement("\nlog=1\n");
  tlv::houseLog("planted");
  QFile f(victim);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Comparing the whole content catches an appended line as well as a truncated file.
  EXPECT_EQ(f.readAll().toStdString(), "victim\n");
}

TEST_F(DresserLog, RobotPressesPagesMenuAndSwitch) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "0b0b0b0b");
  show();
  setupElement("\nlog=1\nrobot=1\n");
  // Each 100 ms step is followed by an event pump, so that work queued by one press is handled
  // before the clock reaches the next.
  for (int t = 0; t <= 25000; t += 100) {
    clock.advanceTo(t);
    pumpEvents(1);
  }
  QStringList robot;
  // Cuts the panel state off each line, so "robot page 1 | vlp:data ..." becomes "robot page 1"
  // and the list below holds only the sequence of steps.
  for (const QString& l : logLines())
    if (l.startsWith("robot ")) robot << (l.contains(" | ") ? l.left(l.indexOf(" | ")) : l);
  const QStringList want = {"robot 0 start",
                            "robot click page 1: ok",
                            "robot page 1",
                            "robot click page 2: ok",
                            "robot page 2",
                            "robot click page 0: ok",
                            "robot page 0",
                            "robot click MENU 1: ok",
                            "robot menu 1",
                            "robot click MENU 2: ok",
                            "robot menu 2",
                            "robot click page 2 (the switch's page): ok",
                            "robot switch page 2",
                            "robot switch (Keyer) -> 1: ok",
                            "robot switch 1",
                            "robot switch (Keyer) -> 0: ok",
                            "robot switch 0",
                            "robot leave on page 2: ok",
                            "robot end (left for the reopen check)"};
  // Comparing whole lists makes a missing, extra or reordered step fail.
  EXPECT_EQ(robot, want);
  EXPECT_EQ(panel->presses("switch"), 2);
  EXPECT_EQ(panel->presses("houseMenu"), 2);
  // Two MENU presses cancel out, so the panel must be back in its full layout.
  EXPECT_FALSE(panel->compact());
  EXPECT_EQ(panel->page(), 2);
  // Checks the state tail that was cut off above: the line has to name this very panel and say
  // that it is dressed.
  bool dressedLine = false;
  for (const QString& l : logLines())
    if (l.startsWith("robot page 1 | vlp:data key=element id=0b0b0b0b") && l.contains("| dressed yes, covers "))
      dressedLine = true;
  EXPECT_TRUE(dressedLine);
}

TEST_F(DresserLog, RobotScreenshotsWithShots) {
  addPanel(house::elementHouseSpec(), "0c0c0c0c");
  show();
  setupElement("\nlog=1\nrobot=1\nshots=1\n");
  for (int t = 0; t <= 10000; t += 100) {
    clock.advanceTo(t);
    pumpEvents(1);
  }
  const QString shots = temp.path() + "/TlvHouseDeduv-shots/";
  for (const char* name : {"element-1-look.png", "element-2-motion.png", "element-3-setup.png"}) {
    // The image is null when the file is missing and also when it cannot be decoded, so this one
    // check covers both.
    QImage img(shots + name);
    EXPECT_FALSE(img.isNull()) << name;
  }
  int saved = 0, menus = 0;
  for (const QString& l : logLines()) {
    // The ending matters: a shot that was tried but not written must not be counted.
    if (l.startsWith("robot shot ") && l.endsWith(": saved")) ++saved;
    if (l.startsWith("robot click MENU")) ++menus;
  }
  EXPECT_EQ(saved, 3);
  EXPECT_EQ(menus, 0);  // with shots the run ends after the pages
}

}}  // namespace VELLORA_TEST_FILE
