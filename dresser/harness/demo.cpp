// Loads TlvHouseDeduv the way the plug-in does, hands it every product's
// description, lets it dress a fake Inspector with one Element panel and
// saves what the panel looks like: the first page, then the setup page.
//   tlvhouse_demo OUT_DIR
#include <dlfcn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>

#include "fake_inspector.h"
#include "ofxsImageEffect.h"

// The panel descriptions come with the OpenFX support library, which asks
// every module for its effects; this program has none.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace {

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tlvhouse_demo OUT_DIR\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  void* lib = dlopen(TLVHOUSE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s: %s\n", TLVHOUSE_LIBRARY, dlerror());
    return 1;
  }
  auto api = reinterpret_cast<int (*)()>(dlsym(lib, "tlvhouse_api"));
  auto setup = reinterpret_cast<int (*)(const char*, const char*, const unsigned char*, int)>(
      dlsym(lib, "tlvhouse_setup"));
  auto report = reinterpret_cast<const char* (*)()>(dlsym(lib, "tlvhouse_report"));
  if (!api || !setup || !report || api() != 1) {
    std::fprintf(stderr, "TlvHouseDeduv does not answer interface version 1\n");
    return 1;
  }

  QWidget inspector;
  inspector.setWindowTitle("Inspector");
  auto* layout = new QVBoxLayout(&inspector);
  layout->setContentsMargins(0, 0, 0, 0);
  FakePanel panel(&inspector, house::elementHouseSpec(), "5e1f0a27");
  layout->addWidget(panel.drawer());
  layout->addStretch(1);
  inspector.resize(520, 1020);
  inspector.show();
  pump(100);

  for (const house::HouseSpec* spec : house::houseSpecsInOrder()) {
    const std::string text = houseDescription(*spec);
    const QByteArray art = houseBanner(*spec);
    setup(spec->key, text.c_str(), reinterpret_cast<const unsigned char*>(art.constData()), art.size());
  }
  pump(2000);
  int written = 0;
  const QString dir = QString::fromLocal8Bit(argv[1]);
  auto save = [&](const char* name) {
    const QString path = dir + "/" + name;
    if (inspector.grab().save(path, "PNG")) {
      std::printf("%s\n", path.toLocal8Bit().constData());
      ++written;
    }
  };
  save("dresser-look.png");
  panel.button("housePage3")->click();
  pump(800);
  save("dresser-setup.png");
  std::printf("%s\n", report());
  return written == 2 ? 0 : 1;
}
