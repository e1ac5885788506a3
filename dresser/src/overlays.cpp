// The page Menu, the painted button row, the Footer and the group Titles.
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "covers.h"

namespace tlv {

namespace {

QPen linePen(const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); }

void drawPixelArrow(QPainter& p, int x, int y, int s, const QColor& c) {
  const int heights[4] = {5, 4, 3, 1};
  for (int k = 0; k < 4; ++k) {
    const int H = heights[k] * s;
    p.fillRect(QRect(x + k * s, y - H / 2, s, H), c);
  }
}

}  // namespace

// ---- Menu ----

Menu::Menu(QWidget* parent) : Cover(parent, "VLPMenu") {
  arrowTimer_.setInterval(450);
  QObject::connect(&arrowTimer_, &QTimer::timeout, this, [this] {
    arrowPhase_ = !arrowPhase_;
    update();
  });
}

bool Menu::isCompact() const {
  const QString c = field("compact");
  if (!c.isEmpty()) return c == "1";
  return coveredButtonRows < 2;
}

int Menu::currentPage() const {
  bool ok = false;
  const int page = field("page").toInt(&ok);
  if (ok) return qBound(0, page, 3);
  const ProductStyle* s = style();
  QWidget* drawer = findDrawer(const_cast<Menu*>(this));
  if (s && drawer) {
    for (QLabel* l : drawer->findChildren<QLabel*>()) {
      if (!l->isVisible() || !isPageGroupLabel(l)) continue;
      const int j = pageOfLabel(*s, l->text());
      if (j >= 0) return j;
    }
  }
  return 0;
}

void Menu::pressPage(int index) { pressPageButton(this, index); }

int Menu::tabAt(const QPoint& pt) const {
  for (int i = 0; i < 4; ++i)
    if (tabRects_[i].contains(pt)) return i;
  return -1;
}

void Menu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background);
  const ProductStyle* s = style();
  if (!s) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box = QRectF(rect()).adjusted(8, 4, -8, -4);
  QPainterPath outer;
  outer.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
  p.fillPath(outer, palette::menuNavy);
  p.strokePath(outer, linePen(palette::cream, 3));
  p.setPen(linePen(palette::menuSlate, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box.adjusted(5.5, 5.5, -5.5, -5.5), 3, 3);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QFont tabFont = coverFont(true, 10);
  p.setFont(tabFont);
  const QFontMetrics fm(tabFont);
  const QRect R = box.adjusted(8, 7, -8, -7).toRect();
  const int n = std::min(int(s->pages.size()), 4);
  const int cur = currentPage();
  const bool compact = isCompact();
  if (property("tlvPage").toInt() != cur || !property("tlvPage").isValid()) setProperty("tlvPage", cur);
  if (property("tlvCompact").toBool() != compact || !property("tlvCompact").isValid())
    setProperty("tlvCompact", compact);
  auto textColor = [&](int i) {
    if (i == cur) return palette::accentYellow;
    return i == hoverTab_ ? palette::cream : palette::lavender;
  };
  if (compact) {
    const int w = R.width() / std::max(n, 1);
    for (int i = 0; i < n; ++i) {
      const QRect cell(R.x() + i * w, R.y(), i == n - 1 ? R.width() - (n - 1) * w : w, R.height());
      tabRects_[i] = cell;
      const int a = fm.horizontalAdvance(s->pages[i]);
      const int t = cell.center().x() - (a + 15) / 2;
      if (i == cur) drawPixelArrow(p, arrowPhase_ ? t + 1 : t, cell.center().y() + 1, 2, palette::accentYellow);
      p.setPen(textColor(i));
      p.drawText(QRect(t + 15, cell.y(), a + 4, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, s->pages[i]);
    }
    return;
  }
  const int h = R.height() / std::max(n, 1);
  for (int i = 0; i < n; ++i) {
    const QRect row(R.x(), R.y() + i * h, 112, i == n - 1 ? R.height() - (n - 1) * h : h);
    tabRects_[i] = row;
    if (i == cur)
      drawPixelArrow(p, row.x() + (arrowPhase_ ? 5 : 4), row.center().y() + 1, 2, palette::accentYellow);
    p.setPen(textColor(i));
    p.drawText(row.adjusted(19, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s->pages[i]);
  }
  p.fillRect(QRect(R.x() + 112, R.y() + 3, 2, R.height() - 6), palette::menuRule);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(coverFont(false, 19));
  p.setPen(palette::cream);
  const QString text = cur < s->explain.size() ? s->explain[cur] : QString();
  p.drawText(QRect(R.x() + 124, R.y(), R.right() - R.x() - 126, R.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

void Menu::mouseMoveEvent(QMouseEvent* e) {
  const int t = tabAt(e->pos());
  setCursor(t >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (t != hoverTab_) {
    hoverTab_ = t;
    update();
  }
}

void Menu::mousePressEvent(QMouseEvent* e) { pressPageButton(this, tabAt(e->pos())); }

void Menu::leaveEvent(QEvent*) {
  hoverTab_ = -1;
  update();
}

void Menu::showEvent(QShowEvent*) { arrowTimer_.start(); }
void Menu::hideEvent(QHideEvent*) { arrowTimer_.stop(); }

// ---- Buttons ----

Buttons::Buttons(QWidget* parent, const QString& marker) : Cover(parent, "VLPButtons") {
  for (const QString& item : marker.mid(9).split('|', Qt::SkipEmptyParts)) {
    const int e = item.indexOf('=');
    if (e > 0 && names.size() < 8) {
      names << item.left(e);
      labels << item.mid(e + 1);
    }
  }
}

int Buttons::cellAt(const QPoint& pt) const {
  for (int i = 0; i < std::min(int(names.size()), 8); ++i)
    if (cellRects_[i].contains(pt)) return i;
  return -1;
}

void Buttons::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background);
  p.setRenderHint(QPainter::Antialiasing);
  if (names.isEmpty()) return;
  QRect area = rect().adjusted(14, 2, -14, -2);
  QAbstractButton* m = markerButton.data();
  QWidget* parent = parentWidget();
  if (m && m->width() > 60 && parent && parent->isAncestorOf(m)) {
    const int x = m->mapTo(parent, QPoint(0, 0)).x() - pos().x();
    area = QRect(x, 2, m->width(), height() - 4);
  }
  const int n = names.size();
  const int w = (area.width() - 6 * n + 6) / n;
  QFont f = font();
  f.setPixelSize(12);
  p.setFont(f);
  for (int i = 0; i < n; ++i) {
    const int x = area.x() + i * (w + 6);
    const QRect cell(x, area.y(), i == n - 1 ? area.right() - x + 1 : w, area.height());
    cellRects_[i] = cell;
    const QColor face = i == pressedCell_ ? QColor("#2c2c31") : i == hoverCell_ ? QColor("#4a4a51") : QColor("#3b3b41");
    p.setPen(QPen(QColor("#1d1d21"), 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(QColor("#d6d6da"));
    p.drawText(cell, Qt::AlignCenter, names[i]);
  }
}

void Buttons::mouseMoveEvent(QMouseEvent* e) {
  const int i = cellAt(e->pos());
  setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (i != hoverCell_) {
    hoverCell_ = i;
    update();
  }
}

void Buttons::mousePressEvent(QMouseEvent* e) {
  pressedCell_ = cellAt(e->pos());
  update();
}

void Buttons::mouseReleaseEvent(QMouseEvent* e) {
  const int i = cellAt(e->pos());
  const bool same = i >= 0 && i == pressedCell_;
  pressedCell_ = -1;
  update();
  if (same && i < labels.size()) clickButtonNear(this, labels[i]);
}

void Buttons::leaveEvent(QEvent*) {
  hoverCell_ = -1;
  update();
}

// ---- Footer ----

void Footer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect B(8, std::max(2, (height() - 30) / 2), width() - 16, 30);
  p.setPen(linePen(palette::panelNavy, 2));
  p.setBrush(palette::nearBlack);
  p.drawRoundedRect(QRectF(B).adjusted(1, 1, -1, -1), 4, 4);
  const ProductStyle* s = style();
  if (!s) return;
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(coverFont(true, 7));
  p.setPen(palette::footerGrey);
  const QString seed = field("seed");
  if (property("tlvSeed").toString() != seed || !property("tlvSeed").isValid()) setProperty("tlvSeed", seed);
  p.drawText(B.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
             s->footerLeft + " " + (seed.isEmpty() ? QString("------") : seed));
  p.drawText(B.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, s->footerRight);
}

// ---- Title ----

Title::Title(QWidget* parent, const QString& caption) : Cover(parent, "VLPTitle"), text(caption) {}

void Title::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont f = coverFont(true, 8);
  p.setFont(f);
  const int a = QFontMetrics(f).horizontalAdvance(text);
  p.setPen(palette::accentYellow);
  p.drawText(QRect(14, 0, a + 4, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  for (int x = a + 24; x < width() - 12; x += 4) p.fillRect(QRect(x, height() / 2 - 1, 2, 2), palette::titleRule);
}

}  // namespace tlv
