// The diagnostic robot: presses a fresh panel's pages and menu, flips one row,
// logs what the panel shows after each step and, with shots on, saves
// screenshots of the drawer.
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <algorithm>

#include "covers.h"

namespace tlv {

namespace {

QWidget* drawerOf(const QString& id, QAbstractButton** dataButton = nullptr) {
  QAbstractButton* b = findDataButton(id);
  if (dataButton) *dataButton = b;
  return b ? findDrawer(b) : nullptr;
}

bool robotPressPage(const QString& id, int index) {
  QWidget* drawer = drawerOf(id);
  auto* menu = drawer ? dynamic_cast<Menu*>(drawer->findChild<QWidget*>("VLPMenu")) : nullptr;
  if (!menu) return false;
  pressPageButton(menu, index);
  return true;
}

bool robotPressMenu(const QString& id) {
  QWidget* drawer = drawerOf(id);
  auto* header = drawer ? dynamic_cast<Header*>(drawer->findChild<QWidget*>("VLPHeader")) : nullptr;
  if (!header) return false;
  clickButtonNear(header, markerWithId(header->dataButton.data(), "vlp:menu"));
  return true;
}

bool selectRowChoice(const QString& id, const QString& rowLabel, int index) {
  QWidget* drawer = drawerOf(id);
  if (!drawer) return false;
  for (QLabel* l : drawer->findChildren<QLabel*>()) {
    if (l->text() != rowLabel || !l->isVisible() || isPageGroupLabel(l)) continue;
    QWidget* w = l;
    QGridLayout* grid = nullptr;
    int row = -1;
    for (int step = 0; step < 4 && w; ++step, w = w->parentWidget()) {
      QWidget* parent = w->parentWidget();
      auto* g = parent ? qobject_cast<QGridLayout*>(parent->layout()) : nullptr;
      const int i = g ? g->indexOf(w) : -1;
      if (i >= 0) {
        int c, rs, cs;
        g->getItemPosition(i, &row, &c, &rs, &cs);
        grid = g;
        break;
      }
    }
    if (!grid) continue;
    for (int i = 0; i < grid->count(); ++i) {
      int r, c, rs, cs;
      grid->getItemPosition(i, &r, &c, &rs, &cs);
      QWidget* cell = grid->itemAt(i)->widget();
      if (r != row || !cell) continue;
      auto* combo = qobject_cast<QComboBox*>(cell);
      if (!combo) combo = cell->findChild<QComboBox*>();
      if (!combo) continue;
      combo->setCurrentIndex(index);
      emit combo->activated(index);
      return true;
    }
  }
  return false;
}

void robotStep(const QString& id, const QString& step) {
  QAbstractButton* b = nullptr;
  QWidget* drawer = drawerOf(id, &b);
  if (!drawer) {
    houseLog(QString("robot %1 | panel gone").arg(step));
    return;
  }
  QStringList sections, rows;
  for (QLabel* l : drawer->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    if (isPageGroupLabel(l)) sections << l->text();
    else if (!isVlpName(l)) rows << l->text();
  }
  int covers = 0;
  for (QWidget* w : drawer->findChildren<QWidget*>())
    if (isVlpName(w) && w->isVisible()) ++covers;
  houseLog(QString("robot %1 | %2 | dressed %3, covers %4 | sections: %5 | rows: %6")
               .arg(step, b->text(), isPanelDressed(b) ? "yes" : "no")
               .arg(covers)
               .arg(sections.join(", "), rows.join(", ")));
  if (!state().shotsOn || !step.startsWith("page ")) return;
  const ProductStyle* style = styleForButton(b);
  bool ok = false;
  int q = markerField(b, "page").toInt(&ok);
  if (!ok) q = 0;
  const QString name = style && q >= 0 && q < style->pages.size() ? style->pages[q].toLower() : QString("page");
  const QString base = diagnosticsFolder();
  if (base.isEmpty()) return;
  const QString folder = base + "/TlvHouseDeduv-shots";
  QDir().mkpath(folder);
  const QString path = QString("%1/%2-%3-%4.png").arg(folder, markerField(b, "key")).arg(q + 1).arg(name);
  const QPixmap shot = drawer->grab(drawer->rect());
  const bool saved = shot.save(path, "PNG");
  houseLog(QString("robot shot %1 (%2 x %3): %4")
               .arg(path)
               .arg(shot.width())
               .arg(shot.height())
               .arg(saved ? "saved" : "NOT saved"));
}

}  // namespace

void startRobot(const QString& id, int pageCount, const ProductStyle* style) {
  const int n = std::max(1, pageCount);
  const QString switchRow = style ? style->switchRow : QString();
  const int switchPage = style ? style->switchPage : -1;
  const int first = style ? style->switchFirst : 1, second = style ? style->switchSecond : 0;
  int at = 0;
  auto add = [&at](int delay, Task action) {
    at += delay;
    schedule(at, std::move(action));
  };
  auto pageLine = [](const QString& what, bool ok) { houseLog(what + (ok ? ": ok" : ": no menu")); };
  add(1500, [id] { robotStep(id, "0 start"); });
  for (int i = 1; i <= n; ++i) {
    const int k = i % n;
    add(200, [id, k, pageLine] { pageLine(QString("robot click page %1").arg(k), robotPressPage(id, k)); });
    add(2000, [id, k] { robotStep(id, QString("page %1").arg(k)); });
  }
  if (state().shotsOn) return;
  for (int m = 1; m <= 2; ++m) {
    add(200, [id, m] {
      houseLog(QString("robot click MENU %1: %2").arg(m).arg(robotPressMenu(id) ? "ok" : "no header"));
    });
    add(2000, [id, m] { robotStep(id, QString("menu %1").arg(m)); });
  }
  if (!switchRow.isEmpty() && switchPage >= 0) {
    add(200, [id, switchPage, pageLine] {
      pageLine(QString("robot click page %1 (the switch's page)").arg(switchPage), robotPressPage(id, switchPage));
    });
    add(2000, [id, switchPage] { robotStep(id, QString("switch page %1").arg(switchPage)); });
  }
  for (int e : {1, 0}) {
    const int c = switchRow.isEmpty() ? e : (e == 1 ? first : second);
    add(200, [id, e, c, switchRow] {
      bool ok;
      if (!switchRow.isEmpty()) ok = selectRowChoice(id, switchRow, c);
      else ok = selectRowChoice(id, "Lines", e) || selectRowChoice(id, "Keyer", e);
      houseLog(QString("robot switch (%1) -> %2: %3")
                   .arg(switchRow.isEmpty() ? QString("Lines / Keyer") : switchRow)
                   .arg(c)
                   .arg(ok ? "ok" : "no such row on this page"));
    });
    add(2000, [id, e] { robotStep(id, QString("switch %1").arg(e)); });
  }
  add(200, [id, n] {
    houseLog(QString("robot leave on page %1: %2").arg(n - 1).arg(robotPressPage(id, n - 1) ? "ok" : "no menu"));
  });
  add(2000, [id] { robotStep(id, "end (left for the reopen check)"); });
}

}  // namespace tlv
