// Finding the marked panels in the host's widget tree, rescans, retries,
// the loading list and the delayed clicks.
#include <QApplication>
#include <QHBoxLayout>
#include <algorithm>

#include "covers.h"

namespace tlv {

namespace {

const QString kDataPrefix = "vlp:data ";

PendingPanel* pendingEntry(QAbstractButton* b, int* index) {
  auto& list = state().pendingPanels;
  for (int i = 0; i < list.size(); ++i) {
    if (b ? list[i].button.data() == b : list[i].button.isNull()) {
      *index = i;
      return &list[i];
    }
  }
  return nullptr;
}

QWidget* sectionParent(QAbstractButton* b) {
  const Section s = findSectionBar(b);
  return s.section ? s.section->parentWidget() : nullptr;
}

void repaint(QWidget* w) {
  if (w) w->update();
}

}  // namespace

bool isVlpName(const QObject* object) { return object && object->objectName().startsWith("VLP"); }

QString markerField(const QAbstractButton* button, const QString& name) {
  if (!button) return {};
  const QString text = button->text();
  const QStringList pieces = text.mid(kDataPrefix.size()).split(' ', Qt::SkipEmptyParts);
  const QString lead = name + "=";
  for (const QString& p : pieces)
    if (p.startsWith(lead)) return p.mid(lead.size());
  return {};
}

QString markerWithId(const QAbstractButton* button, const QString& prefix) {
  const QString id = markerField(button, "id");
  return id.isEmpty() ? prefix : prefix + " id=" + id;
}

QString panelId(const QAbstractButton* button) { return markerField(button, "key") + "/" + markerField(button, "id"); }

QWidget* findDrawer(QWidget* widget) {
  QWidget* found = nullptr;
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (w->inherits("UiDrawerWidget")) found = w;
  return found;
}

GridRow gridRowOf(QWidget* widget) {
  QWidget* current = widget;
  for (int step = 0; step < 4 && current; ++step) {
    QWidget* parent = current->parentWidget();
    if (!parent) break;
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout())) {
      const int index = grid->indexOf(current);
      if (index >= 0) {
        int row, col, rs, cs;
        grid->getItemPosition(index, &row, &col, &rs, &cs);
        return {grid, row, current};
      }
    }
    current = parent;
  }
  return {};
}

QAbstractButton* rowButton(QWidget* cell) {
  if (!cell) return nullptr;
  if (auto* b = qobject_cast<QAbstractButton*>(cell)) return b;
  return cell->findChild<QAbstractButton*>();
}

Section findSectionBar(QWidget* button) {
  if (!button) return {};
  for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<QGridLayout*>(w->layout())) continue;
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (!child || !qobject_cast<QHBoxLayout*>(child->layout()) || child->isAncestorOf(button)) continue;
      if (!child->inherits("QFrame") || QString(child->metaObject()->className()).startsWith("UiOFX")) continue;
      if (isVlpName(child)) continue;
      bool labelled = false;
      for (QObject* g : child->children())
        if (auto* l = qobject_cast<QLabel*>(g); l && !l->text().isEmpty()) labelled = true;
      if (labelled) return {child, w};
    }
    if (w->inherits("UiDrawerWidget")) break;
  }
  return {};
}

bool isPanelDressed(QAbstractButton* dataButton) {
  const Section s = findSectionBar(dataButton);
  return s.section && s.section->findChild<QWidget*>("VLPHeader", Qt::FindDirectChildrenOnly);
}

QList<QAbstractButton*> collectHostWidgets(const ButtonTest& test) {
  QList<QAbstractButton*> out;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (b && !isVlpName(b) && test(b->text())) out << b;
  }
  return out;
}

QList<QAbstractButton*> findButtonsUnder(QWidget* root, const ButtonTest& test) {
  QList<QAbstractButton*> out;
  if (!root) return out;
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
    if (!isVlpName(b) && test(b->text())) out << b;
  return out;
}

bool isPageGroupLabel(const QLabel* label) {
  QWidget* p = label->parentWidget();
  if (!p || !qobject_cast<QHBoxLayout*>(p->layout())) return false;
  QWidget* g = p->parentWidget();
  return g && !qobject_cast<QGridLayout*>(g->layout());
}

void rescanPanels() {
  State& s = state();
  if (s.styles.empty()) return;
  loadEmbeddedFonts();
  bool failed = false;
  const auto dataButtons = collectHostWidgets([](const QString& t) { return t.startsWith(kDataPrefix); });
  for (QAbstractButton* b : dataButtons) {
    if (!b->isVisible() || !styleForButton(b)) continue;
    if (isPanelDressed(b)) {
      dressPanel(b);
      forgetLoading(b);
      continue;
    }
    if (dressPanel(b)) {
      ++s.dressedCount;
      houseLog(QString("dressed %1 | %2").arg(panelId(b), b->text()));
      const QString key = markerField(b, "key");
      if (s.robotOn && !s.robotKeys.contains(key)) {
        s.robotKeys << key;
        const ProductStyle* style = styleForButton(b);
        startRobot(markerField(b, "id"), std::max(1, int(style->pages.size())), style);
      }
      continue;
    }
    failed = true;
    int index = -1;
    if (!pendingEntry(b, &index)) {
      s.pendingPanels.append({QPointer<QAbstractButton>(b), 0});
      QPointer<QAbstractButton> guarded(b);
      schedule(2000, [guarded] { retryDress(guarded); });
    }
  }
  if (!failed) {
    s.fastRescanRuns = 0;
  } else if (!s.fastRescanArmed) {
    s.fastRescanArmed = true;
    schedule(40, [] {
      State& st = state();
      st.fastRescanArmed = false;
      ++st.fastRescanRuns;
      if (st.fastRescanRuns <= 75) rescanPanels();
    });
  }
  schedule(0, [] { placeAllOverlays(); });
  schedule(300, [] { placeAllOverlays(); });
}

void retryDress(QPointer<QAbstractButton> guarded) {
  State& s = state();
  QAbstractButton* b = guarded.data();
  int index = -1;
  PendingPanel* entry = pendingEntry(b, &index);
  if (!entry) return;
  if (!b || !b->isVisible() || isPanelDressed(b)) {
    s.pendingPanels.removeAt(index);
    return;
  }
  if (dressPanel(b)) {
    pendingEntry(b, &index);
    s.pendingPanels.removeAt(index);
    return;
  }
  entry = pendingEntry(b, &index);
  if (!entry) return;
  const bool drawer = findDrawer(b) != nullptr;
  if (drawer) {
    ++entry->tries;
    if (entry->tries < kRetryLimit) {
      ++s.retryCount;
      schedule(1500, [guarded] { retryDress(guarded); });
      return;
    }
  }
  s.pendingPanels.removeAt(index);
  ++s.fallbackCount;
  houseLog(QString("fallback %1 (%2)")
               .arg(panelId(b), drawer ? "not dressed after the tries" : "outside an effect drawer"));
  s.fallbackNote = drawer ? QString("a panel wasn't laid out as expected after %1 tries: plain buttons").arg(kRetryLimit)
                          : QString("a panel outside Resolve's effect drawers: plain buttons");
  forgetLoading(b);
  b->click();
}

void noteLoading(QAbstractButton* b) {
  if (!b || !b->text().startsWith(kDataPrefix) || !styleForButton(b)) return;
  const Section sec = findSectionBar(b);
  if (!sec.section || sec.section->findChild<QWidget*>("VLPHeader", Qt::FindDirectChildrenOnly)) return;
  QWidget* p = sec.section->parentWidget();
  if (!p) return;
  for (const LoadingPanel& e : state().loadingPanels)
    if (e.parent.data() == p) return;
  state().loadingPanels.append({QPointer<QWidget>(p), QPointer<QAbstractButton>(b), nowMs()});
  houseLog(QString("loading %1").arg(panelId(b)));
  p->update();
}

void forgetLoading(QAbstractButton* b) {
  QWidget* p = sectionParent(b);
  auto& list = state().loadingPanels;
  for (int i = list.size() - 1; i >= 0; --i) {
    const LoadingPanel& e = list[i];
    if (e.parent.isNull() || e.button.data() == b || (p && e.parent.data() == p)) {
      QWidget* gone = e.parent.data();
      list.removeAt(i);
      repaint(gone);
    }
  }
}

void pruneLoading() {
  auto& list = state().loadingPanels;
  const qint64 now = nowMs();
  for (int i = list.size() - 1; i >= 0; --i) {
    const LoadingPanel& e = list[i];
    if (e.parent.isNull() || e.button.isNull() || !e.button->isVisible() || now - e.startedMs > 30000) {
      QWidget* gone = e.parent.data();
      list.removeAt(i);
      repaint(gone);
    }
  }
}

// Only buttons near the identifying button are ever pressed: a label that
// also exists in another panel (another instance's "Save Preset") is never
// reached from this one.
void clickHostButton(const QString& a, const QString& b) {
  QList<QAbstractButton*> matches = collectHostWidgets([&a](const QString& t) { return t == a; });
  std::stable_partition(matches.begin(), matches.end(), [](QAbstractButton* x) { return x->isVisible(); });
  // A panel outside any drawer has no boundary to search within: press nothing.
  if (!matches.isEmpty() && findDrawer(matches.first())) clickButtonNear(matches.first(), b);
}

bool clickButtonNear(QWidget* widget, const QString& label) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    const auto found = findButtonsUnder(w, [&label](const QString& t) { return t == label; });
    auto* self = qobject_cast<QAbstractButton*>(w);
    if (self && !isVlpName(self) && self->text() == label) {
      self->click();
      return true;
    }
    if (!found.isEmpty()) {
      found.first()->click();
      return true;
    }
    if (w->inherits("UiDrawerWidget")) break;
  }
  return false;
}

QAbstractButton* findDataButton(const QString& id) {
  for (QAbstractButton* b : collectHostWidgets([](const QString& t) { return t.startsWith(kDataPrefix); }))
    if (markerField(b, "id") == id && b->isVisible()) return b;
  return nullptr;
}

}  // namespace tlv
