// The dresser tests run inside one widget application, as the add-on does
// inside the host.
#include <gtest/gtest.h>

#include <QApplication>
#include "ofxsImageEffect.h"

// The panel descriptions come with the OpenFX support library, which asks
// every module for its effects; this program has none.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

// Qt 5.15's offscreen platform never frees its screen object; nothing of the
// add-on's own is hidden by these (their stacks pass through no such frame).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\nleak:QScreen::QScreen\nleak:QPlatformScreen::QPlatformScreen\n"
         "leak:QWindowSystemInterface::handleScreenAdded\n";
}

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
