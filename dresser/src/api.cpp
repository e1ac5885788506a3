// The four exports, the hand-over to the interface thread, commands, the
// report, the log file and the embedded fonts.
#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <mutex>
#include <string>

#include "covers.h"
#include "platform/private_files.h"

static void initFontResource() { Q_INIT_RESOURCE(dresser_fonts); }

namespace tlv {

namespace palette {
const QColor accentYellow{"#ffd23f"}, panelNavy{"#1c1f2e"}, menuRule{"#3a4170"}, menuNavy{"#0f1430"},
    cream{"#f3f1e2"}, titleRule{"#4a5080"}, nearBlack{"#07080c"}, headerWhite{"#e9ebf5"}, footerGrey{"#8f95bd"},
    lavender{"#c9cde6"}, menuSlate{"#5a6196"};
}

State& state() {
  static State s;
  return s;
}

void resetStateForTesting() {
  State& s = state();
  Keeper* keeper = s.keeper;
  const bool tried = s.fontsTried;
  const QString pixel = s.pixelFamily, terminal = s.terminalFamily;
  s = State{};
  s.keeper = keeper;
  if (keeper) keeper->pending = false;
  s.fontsTried = tried;
  s.pixelFamily = pixel;
  s.terminalFamily = terminal;
}

namespace {

Scheduler* g_scheduler = nullptr;

QElapsedTimer& monotonic() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}

std::mutex g_reportMutex;
std::string g_reportText;

// The widget application, or nullptr when there is none.
QApplication* widgetApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

int runOnUiThread(Task work) {
  QApplication* app = widgetApp();
  if (!app) return 0;
  const bool same = QThread::currentThread() == app->thread();
  if (same) {
    work();
  } else {
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  }
  return same ? 1 : 2;
}

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString fontState(const QString& family) {
  if (!family.isEmpty()) return "ok";
  return state().fontsTried ? "FAILED" : "not loaded";
}

}  // namespace

void setSchedulerForTesting(Scheduler* scheduler) { g_scheduler = scheduler; }

void schedule(int ms, Task task, QObject* context) {
  if (!context) context = QCoreApplication::instance();
  if (!context) return;
  if (g_scheduler) {
    g_scheduler->after(ms, context, std::move(task));
    return;
  }
  QTimer::singleShot(ms, context, std::move(task));
}

qint64 nowMs() { return g_scheduler ? g_scheduler->nowMs() : monotonic().elapsed(); }

void handleCommand(const QString& command) {
  if (command == "rescan") {
    rescanPanels();
    return;
  }
  static const QString kClick = "clicklater ";
  if (!command.startsWith(kClick)) return;
  const QStringList fields = command.mid(kClick.size()).split('\t', Qt::KeepEmptyParts);
  if (fields.size() != 3) return;
  bool ok = false;
  int delay = fields[0].toInt(&ok);
  if (!ok) delay = 0;
  delay = qBound(0, delay, 10000);
  const QString a = fields[1], b = fields[2];
  schedule(delay, [a, b] { clickHostButton(a, b); });
}

QString buildReport() {
  State& s = state();
  QString r = QString("TlvHouseDeduv %1 | Qt %2").arg(kInterfaceVersion).arg(QString::fromLatin1(qVersion()));
  r += " | fonts: Press Start 2P " + fontState(s.pixelFamily) + ", VT323 " + fontState(s.terminalFamily);
  r += " | products " + QString::number(int(s.styles.size()));
  for (const auto& [key, style] : s.styles) {
    r += " [" + key + ": art ";
    r += style.art.isNull() ? QString("none") : QString("%1x%2").arg(style.art.width()).arg(style.art.height());
    r += "]";
  }
  r += QString(" | panels dressed %1, re-dressed %2, retries %3, fell back %4")
           .arg(s.dressedCount)
           .arg(s.redressCount)
           .arg(s.retryCount)
           .arg(s.fallbackCount);
  int covers = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (isVlpName(w) && w->isVisible()) ++covers;
  r += " | covers showing " + QString::number(covers);
  if (!s.fallbackNote.isEmpty()) r += " | note: " + s.fallbackNote;
  return r;
}

QString diagnosticsFolder() { return QFile::decodeName(platform::privateFolder(true).c_str()); }

void houseLog(const QString& text) {
  State& s = state();
  if (!s.logOn || s.logLines > 3000) return;
  ++s.logLines;
  const long long ms = s.setupStartedMs < 0 ? -1 : (nowMs() - s.setupStartedMs);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%8lld ", ms);
  // Never through a link or into a FIFO that someone else planted.
  platform::appendPrivateFile(kLogFileName, std::string(stamp) + text.toUtf8().toStdString() + "\n");
}

void loadEmbeddedFonts() {
  State& s = state();
  if (s.fontsTried) return;
  s.fontsTried = true;
  initFontResource();
  auto add = [](const char* path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
    if (id < 0) return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  };
  s.pixelFamily = add(":/tlvhouse/pixel.ttf");
  s.terminalFamily = add(":/tlvhouse/terminal.ttf");
}

void openUpdatePage(Header* header) {
  const ProductStyle* s = styleForButton(header ? header->dataButton.data() : nullptr);
  if (!s || s->update.isEmpty() || !s->updatePage.startsWith("https://")) return;
  const bool ok = QDesktopServices::openUrl(QUrl(s->updatePage, QUrl::StrictMode));
  houseLog(QString("update page opened: %1").arg(ok ? "ok" : "failed"));
}

}  // namespace tlv

extern "C" {

__attribute__((visibility("default"))) int tlvhouse_api() { return tlv::kInterfaceVersion; }

__attribute__((visibility("default"))) int tlvhouse_setup(const char* key, const char* spec,
                                                           const unsigned char* art, int artLen) {
  QString k = tlv::fromUtf8(key), s = tlv::fromUtf8(spec);
  QByteArray a;
  if (art && artLen > 0) a = QByteArray(reinterpret_cast<const char*>(art), artLen);
  return tlv::runOnUiThread([k, s, a] { tlv::applySetup(k, s, a); });
}

__attribute__((visibility("default"))) int tlvhouse_cmd(const char* command) {
  QString c = tlv::fromUtf8(command);
  return tlv::runOnUiThread([c] { tlv::handleCommand(c); });
}

// Each calling thread gets its own copy, valid until that thread's next call:
// a report asked for on one thread never invalidates another thread's text.
__attribute__((visibility("default"))) const char* tlvhouse_report() {
  thread_local std::string mine;
  std::lock_guard<std::mutex> lock(tlv::g_reportMutex);
  QApplication* app = tlv::widgetApp();
  if (app && QThread::currentThread() == app->thread()) {
    tlv::g_reportText = tlv::buildReport().toStdString();
  } else {
    tlv::g_reportText = "TlvHouseDeduv: not on the interface thread";
  }
  mine = tlv::g_reportText;
  return mine.c_str();
}
}
