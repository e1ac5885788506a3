// Dressing one panel, and the Keeper and Placer filters.
#include <QApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "covers.h"

namespace tlv {

namespace {

using RowTest = std::function<bool(QWidget* cell)>;

bool rowStartsWith(QWidget* cell, std::initializer_list<const char*> prefixes) {
  QAbstractButton* b = rowButton(cell);
  if (!b) return false;
  for (const char* p : prefixes)
    if (b->text().startsWith(QLatin1String(p))) return true;
  return false;
}

void attachPlacer(Cover* overlay, QWidget* anchor, const QList<QWidget*>& rows) {
  auto* placer = new Placer(overlay, anchor, rows);
  for (QWidget* r : rows) r->installEventFilter(placer);
  if (anchor) anchor->installEventFilter(placer);
  if (overlay->parentWidget()) overlay->parentWidget()->installEventFilter(placer);
  placer->place();
}

template <typename T>
T* makeSectionCover(QAbstractButton* marker, const char* name, const RowTest& test) {
  const Section sec = findSectionBar(marker);
  const GridRow gr = gridRowOf(marker);
  if (!sec.bar || !sec.section || !gr.grid) return nullptr;
  if (auto* found = sec.section->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
    return dynamic_cast<T*>(found);
  QList<QWidget*> rows;
  for (int i = 0; i < gr.grid->count(); ++i) {
    QWidget* w = gr.grid->itemAt(i)->widget();
    if (w && test(w)) rows << w;
  }
  auto* overlay = new T(sec.section);
  attachPlacer(overlay, sec.bar, rows);
  return overlay;
}

Buttons* makeButtonRow(QAbstractButton* marker, const QString& text) {
  const GridRow gr = gridRowOf(marker);
  if (!gr.grid) return nullptr;
  QWidget* owner = gr.grid->parentWidget();
  if (!owner) return nullptr;
  for (QObject* o : owner->children()) {
    auto* b = dynamic_cast<Buttons*>(o);
    if (b && b->objectName() == "VLPButtons" && b->property("tlvRow").toInt() == gr.row) return b;
  }
  QList<QWidget*> rows;
  for (int i = 0; i < gr.grid->count(); ++i) {
    int r, c, rs, cs;
    gr.grid->getItemPosition(i, &r, &c, &rs, &cs);
    QWidget* w = gr.grid->itemAt(i)->widget();
    if (w && r == gr.row) rows << w;
  }
  auto* overlay = new Buttons(owner, text);
  overlay->setProperty("tlvRow", gr.row);
  attachPlacer(overlay, nullptr, rows);
  return overlay;
}

}  // namespace

bool dressPanel(QAbstractButton* b) {
  const ProductStyle* style = styleForButton(b);
  QWidget* drawer = style ? findDrawer(b) : nullptr;
  if (!style || !drawer) {
    houseLog(QString("dress %1: no %2").arg(panelId(b), style ? "drawer" : "config"));
    return false;
  }
  Header* header = makeSectionCover<Header>(b, "VLPHeader", [](QWidget* c) {
    return rowStartsWith(c, {"vlp:data ", "vlp:hdr"});
  });
  const QString menuMarker = markerWithId(b, "vlp:menu");
  const QString footerMarker = markerWithId(b, "vlp:ftr");
  const auto menuMarkers = findButtonsUnder(drawer, [&](const QString& t) { return t == menuMarker; });
  QList<QPair<int, QAbstractButton*>> pages;
  if (!menuMarkers.isEmpty()) {
    const GridRow gr = gridRowOf(menuMarkers.first());
    if (gr.grid) {
      for (int i = 0; i < gr.grid->count(); ++i) {
        QAbstractButton* pb = rowButton(gr.grid->itemAt(i)->widget());
        if (!pb || pb->text().startsWith("vlp:")) continue;
        int r, c, rs, cs;
        gr.grid->getItemPosition(i, &r, &c, &rs, &cs);
        pages.append({r, pb});
      }
    }
  }
  std::stable_sort(pages.begin(), pages.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  Menu* menu = nullptr;
  if (!pages.isEmpty()) {
    menu = makeSectionCover<Menu>(menuMarkers.first(), "VLPMenu", [](QWidget* c) {
      QAbstractButton* rb = rowButton(c);
      return rb && !rb->text().startsWith("vlp:");
    });
  }
  if (!header || !menu) {
    houseLog(QString("dress %1: failed (header %2, menu buttons %3, page buttons %4, menu %5)")
                 .arg(panelId(b), header ? "ok" : "none")
                 .arg(menuMarkers.size())
                 .arg(pages.size())
                 .arg(menu ? "ok" : "none"));
    if (header) header->deleteLater();
    if (menu) menu->deleteLater();
    return false;
  }
  for (QWidget* w : drawer->findChildren<QWidget*>())
    if (w->objectName() == "VLPBlank" || w->objectName() == "VLPBlankTitle") w->deleteLater();
  forgetLoading(b);
  header->dataButton = b;
  menu->dataButton = b;
  menu->pageButtons.clear();
  for (const auto& p : pages) menu->pageButtons << QPointer<QAbstractButton>(p.second);
  header->update();
  menu->update();
  for (QLabel* label : drawer->findChildren<QLabel*>()) {
    if (pageOfLabel(*style, label->text()) < 0) continue;
    if (Title* t = findOrMakeTitle(label)) t->dataButton = b;
  }
  for (QAbstractButton* m : findButtonsUnder(drawer, [](const QString& t) { return t.startsWith("vlp:btns "); })) {
    if (Buttons* row = makeButtonRow(m, m->text())) {
      row->dataButton = b;
      row->markerButton = m;
    }
  }
  for (QAbstractButton* m : findButtonsUnder(drawer, [&](const QString& t) { return t == footerMarker; })) {
    Footer* f = makeSectionCover<Footer>(m, "VLPFooter", [](QWidget* c) { return rowStartsWith(c, {"vlp:ftr"}); });
    if (f) f->dataButton = b;
  }
  return true;
}

void pressPageButton(Menu* menu, int index) {
  if (!menu || index < 0 || index >= menu->pageButtons.size()) return;
  QAbstractButton* b = menu->pageButtons[index].data();
  if (!b) return;
  b->click();
  menu->update();
}

Title* findOrMakeTitle(QLabel* label) {
  if (!label) return nullptr;
  QWidget* p = label->parentWidget();
  if (!p || !qobject_cast<QHBoxLayout*>(p->layout())) return nullptr;
  QWidget* g = p->parentWidget();
  if (!g || qobject_cast<QGridLayout*>(g->layout())) return nullptr;
  if (auto* found = g->findChild<QWidget*>("VLPTitle", Qt::FindDirectChildrenOnly)) return dynamic_cast<Title*>(found);
  auto* title = new Title(g, label->text().toUpper());
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* placer = new Placer(title, p, {});
  p->installEventFilter(placer);
  g->installEventFilter(placer);
  placer->place();
  return title;
}

// ---- Keeper ----

namespace {

bool isMarkerBar(QWidget* w) {
  if (!w || !qobject_cast<QHBoxLayout*>(w->layout())) return false;
  for (QObject* o : w->children())
    if (auto* l = qobject_cast<QLabel*>(o); l && l->text().startsWith("vlp:")) return true;
  return false;
}

bool asksForRescan(QObject* o) {
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return !isVlpName(b) && b->text().startsWith("vlp:");
  if (auto* l = qobject_cast<QLabel*>(o)) {
    for (const auto& [key, style] : state().styles)
      if (pageOfLabel(style, l->text()) >= 0) return true;
  }
  return false;
}

}  // namespace

bool Keeper::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    auto* w = qobject_cast<QWidget*>(watched);
    return w && filterPaint(w, static_cast<QPaintEvent*>(event));
  }
  if (event->type() != QEvent::Show) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (button && !isVlpName(button) && button->text().startsWith("vlp:data ")) noteLoading(button);
  if (pending || !asksForRescan(watched)) return false;
  if (button) houseLog(QString("show %1").arg(button->text().left(40)));
  pending = true;
  schedule(0, [this] {
    ++state().redressCount;
    pending = false;
    rescanPanels();
  });
  return false;
}

bool Keeper::filterPaint(QWidget* w, QPaintEvent* event) {
  if (!w || isVlpName(w)) return false;
  auto& loading = state().loadingPanels;
  if (!loading.isEmpty()) pruneLoading();
  if (!loading.isEmpty()) {
    for (const LoadingPanel& e : loading) {
      if (e.parent.data() != w) continue;
      loadEmbeddedFonts();
      QPainter p(w);
      p.setClipRegion(event->region());
      p.setRenderHint(QPainter::TextAntialiasing);
      p.setFont(coverFont(true, 8));
      p.setPen(palette::lavender);
      p.drawText(QRect(16, 14, std::max(w->width() - 32, 10), 20), Qt::AlignLeft | Qt::AlignVCenter, "LOADING...");
      return true;
    }
    QWidget* a = w->parentWidget();
    for (int i = 0; i < 16 && a; ++i, a = a->parentWidget())
      for (const LoadingPanel& e : loading)
        if (e.parent.data() == a) return true;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (!b->text().startsWith("vlp:")) return false;
    noteLoading(b);
    return true;
  }
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().startsWith("vlp:");
  return isMarkerBar(w) || isMarkerBar(w->parentWidget());
}

// ---- Placer ----

Placer::Placer(Cover* cover, QWidget* anchorWidget, const QList<QWidget*>& rowWidgets)
    : QObject(cover), overlay(cover), anchor(anchorWidget) {
  for (QWidget* r : rowWidgets) rows << QPointer<QWidget>(r);
}

bool Placer::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
      schedule(0, [this] { place(); }, this);
      break;
    default:
      break;
  }
  return false;
}

void Placer::place() {
  Cover* o = overlay.data();
  QWidget* p = o ? o->parentWidget() : nullptr;
  if (!p) return;
  bool extent = false;
  int top = 0, bottom = 0, count = 0;
  if (QWidget* a = anchor.data()) {
    if (!a->isVisible()) {
      o->hide();
      return;
    }
    sampleBackground(a, QPoint(0, 0));
    top = a->mapTo(p, QPoint(0, 0)).y();
    bottom = top + a->height();
    extent = true;
  }
  for (const QPointer<QWidget>& rp : rows) {
    QWidget* r = rp.data();
    if (!r || !r->isVisible()) continue;
    const int y = r->mapTo(p, QPoint(0, 0)).y();
    if (!extent) {
      sampleBackground(p, QPoint(1, y + 2));
      top = y;
      bottom = y + r->height();
      extent = true;
    }
    if (qobject_cast<QAbstractButton*>(r) || r->findChild<QAbstractButton*>()) ++count;
    top = std::min(top, y);
    bottom = std::max(bottom, y + r->height());
  }
  if (!extent) {
    o->hide();
    return;
  }
  if (count != o->coveredButtonRows) {
    o->coveredButtonRows = count;
    o->update();
  }
  o->setGeometry(0, top, p->width(), bottom - top);
  o->show();
  o->raise();
}

void Placer::sampleBackground(QWidget* w, const QPoint& pt) {
  if (sampled || !w || pt.x() + 4 >= w->width() || pt.y() + 4 >= w->height()) return;
  const QImage img = w->grab(QRect(pt, QSize(4, 4))).toImage();
  if (img.isNull() || !overlay) return;
  overlay->background = img.pixelColor(2, 2);
  overlay->refresh();
  sampled = true;
}

void placeAllOverlays() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (!isVlpName(w)) continue;
    for (QObject* c : w->children())
      if (auto* placer = dynamic_cast<Placer*>(c)) placer->place();
  }
}

}  // namespace tlv
