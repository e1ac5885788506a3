#pragma once
// The painted widgets laid over a host panel, and the two event filters that
// keep them in step with the host.
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include "dresser.h"

namespace tlv {

class Cover : public QWidget {
 public:
  Cover(QWidget* parent, const char* objectName);
  virtual void refresh() { update(); }

  QColor background{"#28282e"};
  int coveredButtonRows = 0;
  QPointer<QAbstractButton> dataButton;

 protected:
  const ProductStyle* style() const { return styleForButton(dataButton.data()); }
  QString field(const char* name) const { return markerField(dataButton.data(), name); }
};

// The font of the painted texts: the embedded family, else a monospaced fallback.
QFont coverFont(bool pixel, int pixelSize, qreal spacing = 0);

class Header : public Cover {
 public:
  explicit Header(QWidget* parent);
  void refresh() override;
  QString cornerText() const;
  QRect menuHotSpot() const { return menuRect_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QRect inner() const;
  void renderArt(const ProductStyle* s, const QRect& in, qreal dpr);
  QTimer tickTimer_;
  QElapsedTimer clock_;
  QPixmap artPixmap_, effectsPixmap_;
  QRect menuRect_, updateRect_;
  bool hoverUpdate_ = false, hoverMenu_ = false;
};

void openUpdatePage(Header* header);

class Menu : public Cover {
 public:
  explicit Menu(QWidget* parent);
  bool isCompact() const;
  int currentPage() const;
  void pressPage(int index);
  QRect tabRect(int i) const { return i >= 0 && i < 4 ? tabRects_[i] : QRect(); }

  QList<QPointer<QAbstractButton>> pageButtons;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  int tabAt(const QPoint& p) const;
  int hoverTab_ = -1;
  bool arrowPhase_ = false;
  std::array<QRect, 4> tabRects_{};
  QTimer arrowTimer_;
};

class Buttons : public Cover {
 public:
  Buttons(QWidget* parent, const QString& marker);
  int cellAt(const QPoint& p) const;
  QStringList names, labels;
  QPointer<QAbstractButton> markerButton;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::array<QRect, 8> cellRects_{};
  int hoverCell_ = -1, pressedCell_ = -1;
};

class Footer : public Cover {
 public:
  explicit Footer(QWidget* parent) : Cover(parent, "VLPFooter") {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class Title : public Cover {
 public:
  Title(QWidget* parent, const QString& text);
  QString text;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

Title* findOrMakeTitle(QLabel* label);
void pressPageButton(Menu* menu, int index);

class Keeper : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool filterPaint(QWidget* w, QPaintEvent* event);
  bool pending = false;
};

class Placer : public QObject {
 public:
  Placer(Cover* overlay, QWidget* anchor, const QList<QWidget*>& rows);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void place();
  void sampleBackground(QWidget* w, const QPoint& p);

  QPointer<Cover> overlay;
  QPointer<QWidget> anchor;
  QList<QPointer<QWidget>> rows;
  bool sampled = false;
};

}  // namespace tlv
