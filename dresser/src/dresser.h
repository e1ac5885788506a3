#pragma once
// Inner parts of TlvHouseDeduv shared by its sources and its tests. All of
// it runs on the interface thread; only the report text is locked.
#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

namespace tlv {

constexpr int kInterfaceVersion = 1;
constexpr int kRetryLimit = 4;

struct ProductStyle {
  QString title = "TITLE";
  QString subtitle;
  QString blink;
  QString seedLabel = "SEED";
  QString footerLeft = "HI-SCORE";
  QString footerRight;
  QStringList pages;
  QStringList explain;
  std::array<QStringList, 4> pageGroups;
  QString switchRow;
  int switchPage = -1;
  int switchFirst = 1;
  int switchSecond = 0;
  QColor titleColor{"#ffd23f"};
  QColor subtitleColor{"#ffe2b0"};
  QColor shadow1{"#e2581f"};
  QColor shadow2{"#a83c10"};
  QColor shadow3{"#2a0d04"};
  bool leftLayout = false;
  bool subtitleShadow = false;
  bool shade = false;
  bool grain = false;
  bool torn = false;
  bool pixelated = false;
  double artGain = 1.0;
  int wash = 115;
  QString corner;
  QString update;
  QString updatePage;
  QImage art;
};

// A panel description as read; the process switches are only ever switched on.
struct ReadDescription {
  ProductStyle style;
  bool log = false;
  bool robot = false;
  bool shots = false;
};
ReadDescription readDescription(const QString& text);

namespace palette {
extern const QColor accentYellow, panelNavy, menuRule, menuNavy, cream, titleRule, nearBlack, headerWhite,
    footerGrey, lavender, menuSlate;
}

class Keeper;

struct PendingPanel {
  QPointer<QAbstractButton> button;
  int tries = 0;
};

struct LoadingPanel {
  QPointer<QWidget> parent;
  QPointer<QAbstractButton> button;
  qint64 startedMs = 0;
};

struct State {
  std::map<QString, ProductStyle> styles;  // QString's < is code-unit order
  Keeper* keeper = nullptr;
  QList<PendingPanel> pendingPanels;
  QList<LoadingPanel> loadingPanels;
  QStringList robotKeys;
  int dressedCount = 0, redressCount = 0, retryCount = 0, fallbackCount = 0;
  QString fallbackNote;
  bool fastRescanArmed = false;
  int fastRescanRuns = 0;
  bool logOn = false, robotOn = false, shotsOn = false;
  int logLines = 0;
  qint64 setupStartedMs = -1;  // sinceSetup
  bool fontsTried = false;
  QString pixelFamily, terminalFamily;
};
State& state();
// Tests: everything back to the start except the Keeper and the fonts.
void resetStateForTesting();

// Timers. Every single-shot timer of the add-on goes through here, so a test
// can replace the clock and step through the timeline.
using Task = std::function<void()>;
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void after(int ms, QObject* context, Task task) = 0;
  virtual qint64 nowMs() = 0;
};
void setSchedulerForTesting(Scheduler* scheduler);  // nullptr: Qt's timers
// A single-shot timer; context nullptr means the application object.
void schedule(int ms, Task task, QObject* context = nullptr);
qint64 nowMs();

// Add-on shell.
void handleCommand(const QString& command);
QString buildReport();
void houseLog(const QString& text);
void loadEmbeddedFonts();
// The log and the robot's screenshots go to the per-user folder of the
// suite's diagnostics; empty when there is no safe one.
constexpr const char* kLogFileName = "TlvHouseDeduv-log.txt";
QString diagnosticsFolder();

// Styles.
void applySetup(const QString& key, const QString& description, const QByteArray& art);
const ProductStyle* styleForButton(const QAbstractButton* button);
int pageOfLabel(const ProductStyle& style, const QString& label);

// Markers and the host's widget tree.
QString markerField(const QAbstractButton* button, const QString& name);
QString markerWithId(const QAbstractButton* button, const QString& prefix);
QString panelId(const QAbstractButton* button);
bool isVlpName(const QObject* object);
QWidget* findDrawer(QWidget* widget);
struct GridRow {
  QGridLayout* grid = nullptr;
  int row = -1;
  QWidget* cell = nullptr;  // the widget the grid holds
};
GridRow gridRowOf(QWidget* widget);
QAbstractButton* rowButton(QWidget* cell);
struct Section {
  QWidget* bar = nullptr;
  QWidget* section = nullptr;
};
Section findSectionBar(QWidget* button);
bool isPanelDressed(QAbstractButton* dataButton);
using ButtonTest = std::function<bool(const QString&)>;
QList<QAbstractButton*> collectHostWidgets(const ButtonTest& test);
QList<QAbstractButton*> findButtonsUnder(QWidget* root, const ButtonTest& test);
bool isPageGroupLabel(const QLabel* label);

// Discovery and retries.
void rescanPanels();
void retryDress(QPointer<QAbstractButton> button);
void noteLoading(QAbstractButton* button);
void forgetLoading(QAbstractButton* dataButton);
void pruneLoading();
void clickHostButton(const QString& a, const QString& b);
bool clickButtonNear(QWidget* widget, const QString& label);
QAbstractButton* findDataButton(const QString& id);

// Dressing.
bool dressPanel(QAbstractButton* dataButton);
void placeAllOverlays();

// Robot.
void startRobot(const QString& id, int pageCount, const ProductStyle* style);

}  // namespace tlv
