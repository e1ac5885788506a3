#include "fake_inspector.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include "house/description.h"
#include "house/params.h"

namespace {

const char* const kHeaderGroup = "houseHeader";
const char* const kPagesGroup = "housePages";
const char* const kFooterGroup = "houseFooter";

}  // namespace

FakePanel::FakePanel(QWidget* parent, const house::HouseSpec& spec, const QString& id)
    : QObject(parent), spec_(spec), id_(id) {
  drawer_ = new UiDrawerWidget(parent);
  drawer_->setAutoFillBackground(true);
  QPalette pal = drawer_->palette();
  pal.setColor(QPalette::Window, QColor("#28282e"));
  pal.setColor(QPalette::WindowText, QColor("#c8c8cc"));
  pal.setColor(QPalette::ButtonText, QColor("#e0e0e0"));
  pal.setColor(QPalette::Button, QColor("#3a3a40"));
  drawer_->setPalette(pal);
  auto* outer = new QVBoxLayout(drawer_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The drawer's own title bar, as the host shows it above the parameters.
  auto* top = new UiSectionBar(drawer_);
  new QHBoxLayout(top);
  top->layout()->addWidget(new QLabel(QString("Vellora ") + spec.key, top));
  outer->addWidget(top);
  auto* body = new QWidget(drawer_);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(2);
  outer->addWidget(body);

  addSection(body, kHeaderGroup, "vlp:header");
  addButton(kHeaderGroup, "houseHdr1", "vlp:data");
  for (int i = 2; i <= 6; ++i) addButton(kHeaderGroup, "houseHdr" + QString::number(i), "vlp:hdr");
  addSection(body, kPagesGroup, "Choose a page");
  for (int j = 0; j < spec.pageCount(); ++j)
    addButton(kPagesGroup, "housePage" + QString::number(j + 1),
              QString::fromStdString(house::pageChoiceLabel(spec, j, false)));
  addButton(kPagesGroup, "houseMenu", "vlp:menu id=" + id_);
  addButton(kPagesGroup, "houseOff", "vlp:off");

  QString switchRow;
  int switchPage = -1;
  if (spec.robotSwitch) {
    const QStringList parts = QString(spec.robotSwitch).split('|');
    if (parts.size() == 4) {
      switchRow = parts[0];
      switchPage = parts[1].toInt();
    }
  }
  bool switchPlaced = false;
  for (const house::HouseGroup& g : spec.groups) {
    addSection(body, g.name, g.label);
    if (spec.presetGroupName && QString(g.name) == spec.presetGroupName) {
      auto* chooser = new QComboBox;
      for (int i = 1; i <= 10; ++i) chooser->addItem(QString("%1: (empty)").arg(i));
      addRow(g.name, "My Preset", chooser, "myPreset");
      addButton(g.name, "loadPreset", "Load Preset");
      addButton(g.name, "housePresetRow", house::kPresetRowMarker);
      addButton(g.name, "savePreset", "Save Preset");
      addButton(g.name, "renamePreset", "Rename Preset");
      addButton(g.name, "deletePreset", "Delete Preset");
      addButton(g.name, "presetResync", "vlp:slot id=" + id_);
      continue;
    }
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    addRow(g.name, "Amount", slider, QString(g.name) + "Amount");
    if (!switchPlaced && g.page == switchPage) {
      auto* combo = new QComboBox;
      combo->addItems({"Off", "On"});
      addRow(g.name, switchRow, combo, "switch");
      connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { pressed("switch"); });
      switchPlaced = true;
    }
  }
  addSection(body, kFooterGroup, "vlp:footer");
  addButton(kFooterGroup, "houseFtr", "vlp:ftr id=" + id_);
  applyPage();
}

QWidget* FakePanel::addSection(QWidget* body, const QString& group, const QString& label) {
  auto* section = new QWidget(body);
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new UiSectionBar(section);
  bar->setFrameShape(QFrame::NoFrame);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(10, 4, 10, 4);
  h->addWidget(new QLabel(label, bar));
  v->addWidget(bar);
  auto* rows = new QWidget(section);
  auto* grid = new QGridLayout(rows);
  grid->setContentsMargins(8, 2, 8, 2);
  grid->setVerticalSpacing(2);
  grid->setColumnMinimumWidth(0, 120);
  grid->setColumnStretch(1, 1);
  v->addWidget(rows);
  body->layout()->addWidget(section);
  sections_[group] = section;
  grids_[group] = grid;
  return section;
}

void FakePanel::addRow(const QString& group, const QString& label, QWidget* cell, const QString& param) {
  QGridLayout* grid = grids_.value(group);
  const int row = grid->rowCount();
  auto* l = new QLabel(label);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(l, row, 0);
  auto* wrap = new UiOFXChoice;
  auto* h = new QHBoxLayout(wrap);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(cell);
  grid->addWidget(wrap, row, 1);
  rowWidgets_[param] = {l, wrap};
}

QPushButton* FakePanel::addButton(const QString& group, const QString& param, const QString& text) {
  QGridLayout* grid = grids_.value(group);
  const int row = grid->rowCount();
  auto* cell = new UiOFXPushButton;
  auto* h = new QHBoxLayout(cell);
  h->setContentsMargins(0, 0, 0, 0);
  auto* b = new QPushButton(text, cell);
  b->setMinimumHeight(22);
  h->addWidget(b);
  grid->addWidget(cell, row, 1);
  buttons_[param] = b;
  rowWidgets_[param] = {cell};
  connect(b, &QPushButton::clicked, this, [this, param] { pressed(param); });
  return b;
}

void FakePanel::pressed(const QString& param) {
  presses_[param] += 1;
  for (int j = 0; j < spec_.pageCount(); ++j) {
    if (param == "housePage" + QString::number(j + 1)) {
      page_ = j;
      applyPage();
      return;
    }
  }
  if (param == "houseMenu" && dressedLook_) {
    compact_ = !compact_;
    applyPage();
  }
}

void FakePanel::applyPage() {
  const bool on = dressedLook_;
  auto setHidden = [this](const QString& param, bool hidden) {
    if (QWidget* s = sections_.value(param)) s->setVisible(!hidden);
    for (QWidget* w : rowWidgets_.value(param)) w->setVisible(!hidden);
  };
  setHidden(kHeaderGroup, !on);
  setHidden(kFooterGroup, !on);
  for (int j = 2; j <= spec_.pageCount(); ++j) setHidden("housePage" + QString::number(j), on && compact_);
  for (int j = 0; j < spec_.pageCount(); ++j)
    buttons_["housePage" + QString::number(j + 1)]->setText(
        QString::fromStdString(house::pageChoiceLabel(spec_, j, j == page_)));
  setHidden("houseOff", true);
  setHidden("houseMenu", true);
  if (spec_.presetGroupName) {
    setHidden("housePresetRow", !on);
    setHidden("savePreset", on);
    setHidden("renamePreset", on);
    setHidden("deletePreset", on);
    setHidden("presetResync", true);
  }
  for (const house::HouseGroup& g : spec_.groups) setHidden(g.name, g.page != page_);
  buttons_["houseHdr1"]->setText(QString("vlp:data key=%1 id=%2 seed=000000 page=%3 compact=%4")
                                     .arg(spec_.key, id_)
                                     .arg(page_)
                                     .arg(compact_ ? 1 : 0));
}

std::string houseDescription(const house::HouseSpec& spec) { return house::buildHouseSpecText(spec); }

QByteArray houseBanner(const house::HouseSpec& spec) {
  const house::HouseArt& art = house::houseArt(spec.key);
  return QByteArray(reinterpret_cast<const char*>(art.picture), int(art.pictureSize));
}
