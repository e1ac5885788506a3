// The Cover base and the Header banner.
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "covers.h"

namespace tlv {

namespace {

constexpr double kFlicker[5] = {0.54, 0.46, 0.62, 0.50, 0.58};
constexpr int kTorn[45][2] = {{9, 9},    {17, 4},   {26, 8},   {33, 5},   {44, 10},  {52, 6},   {61, 8},   {70, 3},
                              {79, 9},   {88, 6},   {97, 8},   {104, 4},  {115, 9},  {123, 5},  {131, 8},  {142, 6},
                              {150, 10}, {159, 4},  {168, 8},  {176, 6},  {187, 9},  {195, 5},  {204, 8},  {212, 3},
                              {223, 9},  {231, 6},  {240, 8},  {248, 4},  {259, 10}, {267, 6},  {276, 8},  {284, 5},
                              {295, 9},  {303, 4},  {312, 8},  {320, 6},  {331, 9},  {339, 5},  {348, 8},  {356, 3},
                              {367, 9},  {375, 6},  {384, 8},  {392, 5},  {400, 8}};

int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

QPen framePen(const QColor& c, qreal width) {
  QPen pen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  return pen;
}

void setProp(QWidget* w, const char* name, const QString& value) {
  if (w->property(name).toString() != value || !w->property(name).isValid()) w->setProperty(name, value);
}

}  // namespace

QFont coverFont(bool pixel, int pixelSize, qreal spacing) {
  const QString& family = pixel ? state().pixelFamily : state().terminalFamily;
  QFont f;
  if (!family.isEmpty()) {
    f = QFont(family);
  } else {
    f = QFont(pixel ? "Courier New" : "Consolas");
    f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  }
  f.setPixelSize(pixelSize);
  f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

Cover::Cover(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QLatin1String(name));
  setAttribute(Qt::WA_MouseTracking);
  setMouseTracking(true);
}

Header::Header(QWidget* parent) : Cover(parent, "VLPHeader") {
  tickTimer_.setInterval(100);
  QObject::connect(&tickTimer_, &QTimer::timeout, this, [this] { update(); });
  clock_.start();
}

void Header::refresh() {
  artPixmap_ = QPixmap();
  update();
}

QRect Header::inner() const { return rect().adjusted(8, 8, -8, -4); }

QString Header::cornerText() const {
  const ProductStyle* s = style();
  if (s && !s->corner.isEmpty()) return s->corner;
  const QString label = s ? s->seedLabel : QString("SEED");
  QString seed = field("seed");
  if (seed.isEmpty()) seed = "------";
  return label.isEmpty() ? seed : label + " " + seed;
}

void Header::renderArt(const ProductStyle* s, const QRect& in, qreal dpr) {
  const QSize device(roundHalfUp(in.width() * dpr), roundHalfUp(in.height() * dpr));
  artPixmap_ = QPixmap(device);
  artPixmap_.setDevicePixelRatio(dpr);
  artPixmap_.fill(palette::nearBlack);
  if (s && !s->art.isNull()) {
    QPainter p(&artPixmap_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, !s->pixelated);
    const double k = std::max(double(in.height()) / s->art.height(), double(in.width()) / s->art.width());
    const QSizeF scaled(s->art.width() * k, s->art.height() * k);
    p.drawImage(QRectF(QPointF((in.width() - scaled.width()) * 0.5, (in.height() - scaled.height()) * 0.5), scaled),
                s->art);
  }
  effectsPixmap_ = QPixmap(device);
  effectsPixmap_.setDevicePixelRatio(dpr);
  effectsPixmap_.fill(Qt::transparent);
  QPainter p(&effectsPixmap_);
  const QRectF all(0, 0, in.width(), in.height());
  if (s && s->shade) {
    QLinearGradient g(0, 0, in.width(), 0);
    g.setColorAt(0.0, QColor(5, 6, 12, 140));
    g.setColorAt(0.45, QColor(5, 6, 12, 64));
    g.setColorAt(0.62, QColor(5, 6, 12, 0));
    p.fillRect(all, g);
  }
  p.fillRect(all, QColor(5, 6, 12, s ? s->wash : 115));
  for (int y = 0; y < in.height(); y += 3) p.fillRect(QRect(0, y, in.width(), 1), QColor(0, 0, 0, 56));
  if (s && s->grain) {
    QImage grain(device, QImage::Format_ARGB32_Premultiplied);
    quint32 st = 0x9E3779B9u;
    for (int y = 0; y < grain.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(grain.scanLine(y));
      for (int x = 0; x < grain.width(); ++x) {
        st ^= st << 13;
        st ^= st >> 17;
        st ^= st << 5;
        const int v = int(st >> 24);
        line[x] = qRgb(v, v, v);
      }
    }
    grain.setDevicePixelRatio(dpr);
    p.setOpacity(0.16);
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.drawImage(QPointF(0, 0), grain);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1);
  }
}

void Header::paintEvent(QPaintEvent*) {
  const ProductStyle* s = style();
  const QRect in = inner();
  const qreal dpr = devicePixelRatioF();
  const QSize device(roundHalfUp(in.width() * dpr), roundHalfUp(in.height() * dpr));
  if (in.width() <= 0 || in.height() <= 0) return;
  if (artPixmap_.isNull() || artPixmap_.size() != device) renderArt(s, in, dpr);

  QPainter p(this);
  p.fillRect(rect(), background);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(in).adjusted(1, 1, -1, -1);
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(frame, 6, 6);
  p.setClipPath(clip);
  p.fillRect(in, palette::nearBlack);
  const qint64 e = clock_.elapsed();
  const double f = state().shotsOn ? 0.54 : kFlicker[(e % 900) / 180];
  p.setOpacity(std::min(f * (s ? s->artGain : 1.0), 1.0));
  p.drawPixmap(in.topLeft(), artPixmap_);
  p.setOpacity(1);
  p.drawPixmap(in.topLeft(), effectsPixmap_);
  p.restore();
  p.setPen(framePen(palette::panelNavy, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame, 6, 6);
  if (!s) return;

  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont small = coverFont(true, 7);
  p.setFont(small);
  const QFontMetrics sm(small);
  const int fh = sm.height();
  const int K = in.y() + 10;
  const int menuW = sm.horizontalAdvance("MENU");
  p.setPen(hoverMenu_ ? palette::accentYellow : palette::headerWhite);
  p.drawText(QRect(in.x() + 12, K, menuW + 2, fh), Qt::AlignLeft | Qt::AlignVCenter, "MENU");
  menuRect_ = QRect(in.x() + 12, K, menuW, fh).adjusted(-8, -7, 8, 7);
  p.setPen(palette::headerWhite);
  p.drawText(QRect(in.right() - 170, K, 158, fh), Qt::AlignRight | Qt::AlignVCenter, cornerText());
  setProp(this, "tlvSeed", field("seed"));

  updateRect_ = QRect();
  const bool notice = !s->update.isEmpty() && !s->corner.isEmpty();
  if (notice) {
    const int a = sm.horizontalAdvance(s->update);
    p.setPen(Qt::black);
    p.drawText(QRect(in.right() - 169, K + fh + 7, 158, fh), Qt::AlignRight | Qt::AlignVCenter, s->update);
    p.setPen(hoverUpdate_ ? palette::headerWhite : palette::accentYellow);
    p.drawText(QRect(in.right() - 170, K + fh + 6, 158, fh), Qt::AlignRight | Qt::AlignVCenter, s->update);
    const QRect T(in.right() - 12 - a, K + fh + 6, a, fh);
    if (hoverUpdate_) p.fillRect(QRect(T.left(), T.bottom() + 3, T.width(), 1), palette::headerWhite);
    updateRect_ = T.adjusted(-6, -5, 6, 5);
  }
  setProp(this, "tlvUpdate", notice ? s->update : QString());

  const double n = std::min(in.width() / 404.0, 1.0);
  const int offsets[3] = {8, 6, 3};
  const QColor shadows[3] = {s->shadow3, s->shadow2, s->shadow1};
  QRect titleBox;
  if (s->leftLayout) {
    const QFont tf = coverFont(true, std::max(12, roundHalfUp(n * 22)));
    p.setFont(tf);
    const QFontMetrics fm(tf);
    const QStringList lines = s->title.split('\n');
    const int h = roundHalfUp(tf.pixelSize() * 1.25);
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    titleBox = QRect(in.x() + roundHalfUp(n * 16), in.y() + int(in.height() * 0.24), w + 4, h * int(lines.size()));
    for (int pass = 0; pass < 4; ++pass) {
      p.setPen(pass < 3 ? shadows[pass] : s->titleColor);
      const int off = pass < 3 ? offsets[pass] : 0;
      for (int k = 0; k < lines.size(); ++k)
        p.drawText(QRect(titleBox.x(), titleBox.y() + off + k * h, w + 4, h), Qt::AlignLeft | Qt::AlignVCenter,
                   lines[k]);
    }
  } else {
    const QFont tf = coverFont(true, std::max(12, roundHalfUp(n * 24)));
    p.setFont(tf);
    const QFontMetrics fm(tf);
    const int a = fm.horizontalAdvance(s->title);
    titleBox = QRect(in.center().x() - a / 2, in.y() + int(in.height() * 0.27), a + 4, fm.height());
    for (int pass = 0; pass < 4; ++pass) {
      p.setPen(pass < 3 ? shadows[pass] : s->titleColor);
      const int off = pass < 3 ? offsets[pass] : 0;
      p.drawText(titleBox.translated(0, off), Qt::AlignLeft | Qt::AlignTop, s->title);
    }
  }
  if (!s->subtitle.isEmpty()) {
    const QFont sf = coverFont(true, 9, n * 6);
    p.setFont(sf);
    const QFontMetrics fm(sf);
    const int a = fm.horizontalAdvance(s->subtitle);
    const QRect box = s->leftLayout
                          ? QRect(titleBox.x(), titleBox.bottom() + roundHalfUp(n * 10), a + 4, fm.height())
                          : QRect(in.center().x() - (a - int(n * 6)) / 2, titleBox.bottom() + 15, a + 4, fm.height());
    if (s->subtitleShadow) {
      p.setPen(Qt::black);
      p.drawText(box.translated(2, 2), Qt::AlignLeft | Qt::AlignTop, s->subtitle);
    }
    p.setPen(s->subtitleColor);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, s->subtitle);
  }
  if (s->torn) {
    const QRectF B(in.x() - 2, in.bottom() - 11, in.width() + 4, 14);
    QPainterPath edge(QPointF(B.x(), B.y() + 6));
    for (const auto& pt : kTorn) edge.lineTo(B.x() + B.width() * pt[0] / 400.0, B.y() + pt[1]);
    QPainterPath fill = edge;
    fill.lineTo(B.right(), B.bottom() + 1);
    fill.lineTo(B.left(), B.bottom() + 1);
    fill.closeSubpath();
    p.fillPath(fill, background);
    QColor c = palette::cream;
    c.setAlphaF(0.55);
    p.setPen(framePen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
  }
  if (!s->blink.isEmpty() && (state().shotsOn || e % 1100 < 700)) {
    p.setFont(coverFont(true, 8));
    const int y = in.bottom() - (s->torn ? 31 : 26);
    const QRect box = s->leftLayout ? QRect(titleBox.x(), y, in.x() + in.width() - titleBox.x(), 12)
                                    : QRect(in.x(), y, in.width(), 12);
    const int align = s->leftLayout ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    p.setPen(Qt::black);
    p.drawText(box.translated(2, 2), align, s->blink);
    p.setPen(Qt::white);
    p.drawText(box, align, s->blink);
  }
}

void Header::mouseMoveEvent(QMouseEvent* e) {
  const bool menu = menuRect_.contains(e->pos());
  const bool upd = !updateRect_.isEmpty() && updateRect_.contains(e->pos());
  setCursor((menu || upd) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (menu != hoverMenu_ || upd != hoverUpdate_) {
    hoverMenu_ = menu;
    hoverUpdate_ = upd;
    update();
  }
}

void Header::mousePressEvent(QMouseEvent* e) {
  if (menuRect_.contains(e->pos())) {
    clickButtonNear(this, markerWithId(dataButton.data(), "vlp:menu"));
  } else if (!updateRect_.isEmpty() && updateRect_.contains(e->pos())) {
    openUpdatePage(this);
  }
}

void Header::leaveEvent(QEvent*) {
  if (!hoverMenu_ && !hoverUpdate_) return;
  hoverMenu_ = hoverUpdate_ = false;
  update();
}

void Header::resizeEvent(QResizeEvent*) { artPixmap_ = QPixmap(); }
void Header::showEvent(QShowEvent*) { tickTimer_.start(); }
void Header::hideEvent(QHideEvent*) { tickTimer_.stop(); }

}  // namespace tlv
