// The exports in a process without a widget application: version 1, nothing
// done, and the fixed report text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

namespace { namespace VELLORA_TEST_FILE {

extern "C" {
int tlvhouse_api();
int tlvhouse_setup(const char* key, const char* spec, const unsigned char* art, int artLen);
int tlvhouse_cmd(const char* command);
const char* tlvhouse_report();
}

TEST(DresserNoApp, AnswersWithoutAWidgetApplication) {
  EXPECT_EQ(tlvhouse_api(), 1);
  EXPECT_EQ(tlvhouse_setup("element", "title=X", nullptr, 0), 0);
  EXPECT_EQ(tlvhouse_setup(nullptr, nullptr, nullptr, 5), 0);
  EXPECT_EQ(tlvhouse_cmd("rescan"), 0);
  EXPECT_STREQ(tlvhouse_report(), "TlvHouseDeduv: not on the interface thread");

  // A core application is not a widget application either.
  int argc = 1;
  char name[] = "dresser_noapp_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_EQ(tlvhouse_api(), 1);
  EXPECT_EQ(tlvhouse_setup("element", "title=X", nullptr, 0), 0);
  EXPECT_EQ(tlvhouse_cmd("clicklater 0\ta\tb"), 0);
  EXPECT_STREQ(tlvhouse_report(), "TlvHouseDeduv: not on the interface thread");
}

}}  // namespace VELLORA_TEST_FILE
