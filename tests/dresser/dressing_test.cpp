// Dressing fake Inspector panels: what is made, that a second dressing
// changes nothing, the retry timeline, and which host buttons get pressed.
#include <QMouseEvent>
#include <QPushButton>
#include <set>

#include "dresser_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::set<QWidget*> dresserWidgets(QWidget* root) {
  std::set<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (tlv::isVlpName(w)) out.insert(w);
  return out;
}

template <typename T>
T* cover(FakePanel* panel, const char* name) {
  return dynamic_cast<T*>(panel->drawer()->findChild<QWidget*>(name));
}

void click(QWidget* w, const QPoint& at, bool release = true) {
  QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  if (!release) return;
  QMouseEvent up(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

QPoint firstCell(tlv::Buttons* row, int index) {
  row->grab();  // paints, which lays out the cells
  for (int x = 0; x < row->width(); ++x)
    if (row->cellAt(QPoint(x, row->height() / 2)) == index) return QPoint(x + 5, row->height() / 2);
  return QPoint(-1, -1);
}

}  // namespace

using DresserDressing = DresserTest;

TEST_F(DresserDressing, DressesThePanelWithEveryOverlay) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "aaaa0001");
  show();
  setupAll();
  settle();
  QWidget* d = panel->drawer();
  EXPECT_TRUE(tlv::isPanelDressed(panel->dataButton()));
  EXPECT_EQ(tlv::state().dressedCount, 1);
  EXPECT_EQ(covers(d, "VLPHeader"), 1);
  EXPECT_EQ(covers(d, "VLPMenu"), 1);
  EXPECT_EQ(covers(d, "VLPFooter"), 1);
  EXPECT_EQ(covers(d, "VLPButtons"), 1);
  EXPECT_EQ(covers(d, "VLPTitle"), int(house::elementHouseSpec().groups.size()));

  auto* header = cover<tlv::Header>(panel, "VLPHeader");
  auto* menu = cover<tlv::Menu>(panel, "VLPMenu");
  ASSERT_TRUE(header && menu);
  EXPECT_EQ(header->parentWidget(), panel->section("houseHeader"));
  EXPECT_EQ(menu->parentWidget(), panel->section("housePages"));
  ASSERT_EQ(menu->pageButtons.size(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(menu->pageButtons[j].data(), panel->button("housePage" + QString::number(j + 1)));
  // The Header spans its title bar and the six marker rows, and shows.
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->geometry().top(), 0);
  EXPECT_GE(header->height(), panel->button("houseHdr6")->mapTo(panel->section("houseHeader"), QPoint()).y());
  EXPECT_EQ(header->cornerText(), "V 1.0.2");
  EXPECT_FALSE(menu->isCompact());
  EXPECT_EQ(menu->currentPage(), 0);
  // Marker rows are never painted; ordinary rows are.
  QPaintEvent paint(QRect(0, 0, 10, 10));
  EXPECT_TRUE(tlv::state().keeper->filterPaint(panel->button("houseHdr2"), &paint));
  EXPECT_FALSE(tlv::state().keeper->filterPaint(panel->button("loadPreset"), &paint));
}

TEST_F(DresserDressing, DressingTwiceChangesNothing) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "aaaa0002");
  show();
  setupAll();
  settle();
  const std::set<QWidget*> first = dresserWidgets(panel->drawer());
  ASSERT_FALSE(first.empty());
  const int dressed = tlv::state().dressedCount;

  EXPECT_EQ(tlvhouse_cmd("rescan"), 1);
  settle();
  EXPECT_TRUE(tlv::dressPanel(panel->dataButton()));
  settle();
  EXPECT_EQ(dresserWidgets(panel->drawer()), first);
  EXPECT_EQ(tlv::state().dressedCount, dressed);

  // A page change re-dresses through the Keeper and still makes nothing new.
  panel->button("housePage2")->click();
  settle();
  EXPECT_EQ(dresserWidgets(panel->drawer()), first);
  EXPECT_EQ(cover<tlv::Menu>(panel, "VLPMenu")->currentPage(), 1);
}

// A panel whose page menu has no page buttons cannot be dressed: tried at
// once, on the fast loop, then at 2000, 3500, 5000 and 6500 ms, and then
// left with the host's buttons and its data button pressed once.
TEST_F(DresserDressing, RetryTimelineThenPlainButtons) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "aaaa0003");
  for (int j = 1; j <= 3; ++j) delete panel->button("housePage" + QString::number(j))->parentWidget();
  show();
  setupAll();
  ASSERT_EQ(tlv::state().pendingPanels.size(), 1);
  const auto at = [&](qint64 t) {
    clock.advanceTo(t);
    pumpEvents(2);
  };
  at(1999);
  EXPECT_EQ(tlv::state().retryCount, 0);
  EXPECT_EQ(tlv::state().fastRescanRuns, 49);  // a fast scan every 40 ms
  at(2000);
  EXPECT_EQ(tlv::state().retryCount, 1);
  at(3499);
  EXPECT_EQ(tlv::state().retryCount, 1);
  const int runs = tlv::state().fastRescanRuns;
  EXPECT_GE(runs, 76);  // the fast loop gave up after 75 scans in a row
  at(3500);
  EXPECT_EQ(tlv::state().retryCount, 2);
  at(5000);
  EXPECT_EQ(tlv::state().retryCount, 3);
  at(6499);
  EXPECT_EQ(tlv::state().fastRescanRuns, runs);
  EXPECT_EQ(tlv::state().fallbackCount, 0);
  EXPECT_EQ(panel->presses("houseHdr1"), 0);
  at(6500);
  EXPECT_EQ(tlv::state().retryCount, 3);
  EXPECT_EQ(tlv::state().fallbackCount, 1);
  EXPECT_EQ(panel->presses("houseHdr1"), 1);
  EXPECT_TRUE(tlv::state().pendingPanels.isEmpty());
  EXPECT_EQ(covers(panel->drawer(), "VLPHeader") + covers(panel->drawer(), "VLPMenu"), 0);
  const std::string report = tlvhouse_report();
  EXPECT_NE(report.find("retries 3, fell back 1"), std::string::npos) << report;
  EXPECT_NE(report.find(" | note: a panel wasn't laid out as expected after 4 tries: plain buttons"),
            std::string::npos)
      << report;
  at(20000);
  EXPECT_EQ(panel->presses("houseHdr1"), 1);
}

TEST_F(DresserDressing, PanelOutsideADrawerFallsBackAtTheFirstRetry) {
  auto* loose = new QPushButton("vlp:data key=element id=loose001 seed=1 page=0", window.get());
  window->layout()->addWidget(loose);
  int pressed = 0;
  QObject::connect(loose, &QPushButton::clicked, [&] { ++pressed; });
  show();
  setupAll();
  clock.advanceTo(1999);
  EXPECT_EQ(pressed, 0);
  clock.advanceTo(2000);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(tlv::state().retryCount, 0);
  EXPECT_EQ(tlv::state().fallbackNote, "a panel outside Resolve's effect drawers: plain buttons");
}

// Two instances of one product: every press lands on the host buttons of the
// panel it came from.
TEST_F(DresserDressing, ClicksReachOnlyTheirOwnPanel) {
  FakePanel* a = addPanel(house::elementHouseSpec(), "aaaaaaaa");
  FakePanel* b = addPanel(house::elementHouseSpec(), "bbbbbbbb");
  show();
  setupAll();
  settle();
  ASSERT_TRUE(tlv::isPanelDressed(a->dataButton()));
  ASSERT_TRUE(tlv::isPanelDressed(b->dataButton()));
  EXPECT_EQ(tlv::state().dressedCount, 2);

  // The Menu of b presses b's page button.
  auto* menuB = cover<tlv::Menu>(b, "VLPMenu");
  menuB->grab();
  ASSERT_FALSE(menuB->tabRect(2).isNull());
  click(menuB, menuB->tabRect(2).center(), false);
  EXPECT_EQ(b->presses("housePage3"), 1);
  EXPECT_EQ(a->presses("housePage3"), 0);
  EXPECT_EQ(b->page(), 2);

  // The painted Save of a presses a's hidden "Save Preset", on release only.
  auto* rowA = cover<tlv::Buttons>(a, "VLPButtons");
  ASSERT_TRUE(rowA);
  EXPECT_EQ(rowA->names, QStringList({"Save", "Rename", "Delete"}));
  const QPoint save = firstCell(rowA, 0);
  ASSERT_GE(save.x(), 0);
  click(rowA, save, false);
  EXPECT_EQ(a->presses("savePreset"), 0);
  QMouseEvent up(QEvent::MouseButtonRelease, save, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rowA, &up);
  EXPECT_EQ(a->presses("savePreset"), 1);
  EXPECT_EQ(b->presses("savePreset"), 0);

  // The Header's MENU of a presses a's menu marker.
  auto* headerA = cover<tlv::Header>(a, "VLPHeader");
  headerA->grab();
  ASSERT_FALSE(headerA->menuHotSpot().isNull());
  click(headerA, headerA->menuHotSpot().center() + QPoint(7, 0));
  EXPECT_EQ(a->presses("houseMenu"), 1);
  EXPECT_EQ(b->presses("houseMenu"), 0);
  EXPECT_TRUE(a->compact());

  // clicklater finds its panel by label a and presses label b only there.
  tlvhouse_cmd("clicklater 0\tvlp:slot id=bbbbbbbb\tDelete Preset");
  clock.advanceBy(0);
  EXPECT_EQ(b->presses("deletePreset"), 1);
  EXPECT_EQ(a->presses("deletePreset"), 0);
  // A label a that no panel shows presses nothing anywhere.
  tlvhouse_cmd("clicklater 0\tvlp:slot id=cccccccc\tDelete Preset");
  clock.advanceBy(0);
  EXPECT_EQ(a->presses("deletePreset") + b->presses("deletePreset"), 1);
}

TEST_F(DresserDressing, LoadingCoverUntilDressed) {
  FakePanel* panel = addPanel(house::elementHouseSpec(), "aaaa0004");
  for (int j = 1; j <= 3; ++j) delete panel->button("housePage" + QString::number(j))->parentWidget();
  show();
  setupAll();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  tlv::noteLoading(panel->dataButton());
  ASSERT_EQ(tlv::state().loadingPanels.size(), 1);
  QWidget* body = panel->section("houseHeader")->parentWidget();
  EXPECT_EQ(tlv::state().loadingPanels.first().parent.data(), body);
  QPaintEvent paint(QRect(0, 0, 10, 10));
  EXPECT_TRUE(tlv::state().keeper->filterPaint(panel->button("loadPreset"), &paint));
  const QImage shot = body->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  clock.advanceTo(31000);
  tlv::pruneLoading();
  EXPECT_TRUE(tlv::state().loadingPanels.isEmpty());
  EXPECT_FALSE(tlv::state().keeper->filterPaint(panel->button("loadPreset"), &paint));
}

}}  // namespace VELLORA_TEST_FILE
