#pragma once
// A stand-in for the host's Inspector: an effect drawer ("UiDrawerWidget")
// holding one section per parameter group, each a title bar (a QFrame with a
// label) over a grid of rows whose buttons sit inside "UiOFX" cell widgets.
// The rows and labels are those an effect of VelloraSuite shows, and the
// drawer answers page, menu and preset presses the way the effect does.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "house/spec.h"

class UiDrawerWidget : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

class UiOFXPushButton : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

class UiOFXChoice : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

class UiSectionBar : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
};

class FakePanel : public QObject {
  Q_OBJECT
 public:
  // Builds the drawer for spec inside parent (which must have a box layout).
  FakePanel(QWidget* parent, const house::HouseSpec& spec, const QString& id);

  UiDrawerWidget* drawer() const { return drawer_; }
  QPushButton* button(const QString& param) const { return buttons_.value(param); }
  QWidget* section(const QString& group) const { return sections_.value(group); }
  QPushButton* dataButton() const { return button("houseHdr1"); }
  int page() const { return page_; }
  bool compact() const { return compact_; }
  // Presses received per parameter name.
  int presses(const QString& param) const { return presses_.value(param); }
  // What the effect shows when the dresser is loaded (true) or not.
  void applyPage();
  void setDressedLook(bool on) {
    dressedLook_ = on;
    applyPage();
  }

 private:
  QWidget* addSection(QWidget* body, const QString& group, const QString& label);
  QPushButton* addButton(const QString& group, const QString& param, const QString& text);
  void addRow(const QString& group, const QString& label, QWidget* cell, const QString& param);
  void pressed(const QString& param);

  const house::HouseSpec& spec_;
  QString id_;
  UiDrawerWidget* drawer_ = nullptr;
  QMap<QString, QWidget*> sections_;
  QMap<QString, QGridLayout*> grids_;
  QMap<QString, QPushButton*> buttons_;
  QMap<QString, QList<QWidget*>> rowWidgets_;  // param -> label and cell
  QMap<QString, int> presses_;
  int page_ = 0;
  bool compact_ = false;
  bool dressedLook_ = true;
};

// The panel description VelloraSuite sends for a product, and its banner.
std::string houseDescription(const house::HouseSpec& spec);
QByteArray houseBanner(const house::HouseSpec& spec);
