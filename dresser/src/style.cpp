// Reading a product's panel description into its style, and the steps after a setup.
#include <QApplication>
#include <algorithm>
#include <cmath>

#include "covers.h"

namespace tlv {

namespace {

int readInt(const QString& v) {
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : 0;
}

QString withLineBreaks(QString s) { return s.replace(QLatin1String("\\n"), QLatin1String("\n")); }

}  // namespace

ReadDescription readDescription(const QString& text) {
  ReadDescription out;
  ProductStyle& st = out.style;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const int eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);
    const QString t = value.trimmed();
    if (key == "title") st.title = value;
    else if (key == "subtitle") st.subtitle = value;
    else if (key == "blink") st.blink = value;
    else if (key == "seedLabel") st.seedLabel = value;
    else if (key == "footerLeft") st.footerLeft = value;
    else if (key == "footerRight") st.footerRight = value;
    else if (key == "pages") st.pages = value.split('|', Qt::KeepEmptyParts);
    else if (key == "explain") {
      st.explain.clear();
      for (const QString& item : value.split('|', Qt::KeepEmptyParts)) st.explain << withLineBreaks(item);
    } else if (key.size() == 5 && key.startsWith("page") && key[4] >= '0' && key[4] <= '3') {
      st.pageGroups[key[4].unicode() - '0'] = value.split('|', Qt::KeepEmptyParts);
    } else if (key == "robotSwitch") {
      const QStringList items = value.split('|', Qt::KeepEmptyParts);
      if (items.size() == 4) {
        st.switchRow = items[0];
        st.switchPage = readInt(items[1]);
        st.switchFirst = readInt(items[2]);
        st.switchSecond = readInt(items[3]);
      }
    } else if (key == "titleColor" || key == "subtitleColor" || key == "shadow1" || key == "shadow2" ||
               key == "shadow3") {
      const QColor c(t);
      if (!c.isValid()) continue;
      if (key == "titleColor") st.titleColor = c;
      else if (key == "subtitleColor") st.subtitleColor = c;
      else if (key == "shadow1") st.shadow1 = c;
      else if (key == "shadow2") st.shadow2 = c;
      else st.shadow3 = c;
    } else if (key == "titleLayout") st.leftLayout = t == "left";
    else if (key == "subtitleShadow") st.subtitleShadow = t == "1";
    else if (key == "shade") st.shade = t == "1";
    else if (key == "grain") st.grain = t == "1";
    else if (key == "torn") st.torn = t == "1";
    else if (key == "pixelated") st.pixelated = t == "1";
    else if (key == "artGain") {
      bool ok = false;
      double g = t.toDouble(&ok);
      if (!ok || std::isnan(g)) g = 0;
      st.artGain = std::clamp(g, 0.0, 2.0);
    } else if (key == "wash") st.wash = qBound(0, readInt(t), 255);
    else if (key == "corner") st.corner = t;
    else if (key == "update") st.update = t;
    else if (key == "updatePage") st.updatePage = t;
    else if (key == "log") out.log = out.log || t == "1";
    else if (key == "robot") out.robot = out.robot || t == "1";
    else if (key == "shots") out.shots = out.shots || t == "1";
  }
  st.title = withLineBreaks(st.title);
  return out;
}

void applySetup(const QString& key, const QString& description, const QByteArray& art) {
  State& s = state();
  ReadDescription read = readDescription(description);
  s.logOn = s.logOn || read.log;
  s.robotOn = s.robotOn || read.robot;
  s.shotsOn = s.shotsOn || read.shots;
  if (s.setupStartedMs < 0) s.setupStartedMs = nowMs();
  houseLog(QString("setup %1 (keeper %2)").arg(key, s.keeper ? "already on" : "installed now"));
  ProductStyle style = std::move(read.style);
  if (!art.isEmpty()) style.art = QImage::fromData(art, "PNG");
  s.styles[key] = std::move(style);
  if (!s.keeper) {
    s.keeper = new Keeper;
    qApp->installEventFilter(s.keeper);
  }
  rescanPanels();
  schedule(1500, [] { rescanPanels(); });
}

const ProductStyle* styleForButton(const QAbstractButton* button) {
  const QString key = markerField(button, "key");
  if (key.isEmpty()) return nullptr;
  const auto& styles = state().styles;
  auto it = styles.find(key);
  return it == styles.end() ? nullptr : &it->second;
}

int pageOfLabel(const ProductStyle& style, const QString& label) {
  for (int j = 0; j < 4; ++j)
    if (style.pageGroups[j].contains(label)) return j;
  return -1;
}

}  // namespace tlv
