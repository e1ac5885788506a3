#pragma once
// Shared pieces of the dresser tests: the exports, a clock the test moves by
// hand, and a fixture that starts every test from a fresh add-on state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "covers.h"
#include "fake_inspector.h"

extern "C" {
int tlvhouse_api();
int tlvhouse_setup(const char* key, const char* spec, const unsigned char* art, int artLen);
int tlvhouse_cmd(const char* command);
const char* tlvhouse_report();
}

// Single-shot timers on a clock that moves only when the test says so.
class ManualScheduler : public tlv::Scheduler {
 public:
  void after(int ms, QObject* context, tlv::Task task) override {
    tasks_.push_back({now_ + ms, seq_++, QPointer<QObject>(context), std::move(task)});
  }
  qint64 nowMs() override { return now_; }
  // Runs every task due up to t, in time order, including those they add.
  void advanceTo(qint64 t) {
    for (;;) {
      auto next = tasks_.end();
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
        if (it->due <= t && (next == tasks_.end() || it->due < next->due ||
                             (it->due == next->due && it->seq < next->seq)))
          next = it;
      if (next == tasks_.end()) break;
      Entry e = std::move(*next);
      tasks_.erase(next);
      now_ = e.due;
      if (e.context) e.task();
      // As between two real timers: objects given up are deleted first.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    now_ = t;
  }
  void advanceBy(qint64 ms) { advanceTo(now_ + ms); }
  qint64 now() const { return now_; }

 private:
  struct Entry {
    qint64 due;
    long seq;
    QPointer<QObject> context;
    tlv::Task task;
  };
  std::vector<Entry> tasks_;
  qint64 now_ = 0;
  long seq_ = 0;
};

inline void pumpEvents(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QApplication::processEvents();
}

// A fake Inspector window with room for drawers.
class DresserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tlv::resetStateForTesting();
    tlv::setSchedulerForTesting(&clock);
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);  // drawers stack at the top, as in the host
    window->resize(520, 1600);
  }
  void TearDown() override {
    window.reset();
    pumpEvents();
    tlv::setSchedulerForTesting(nullptr);
    tlv::resetStateForTesting();
  }
  FakePanel* addPanel(const house::HouseSpec& spec, const QString& id) {
    auto* panel = new FakePanel(window.get(), spec, id);
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    layout->insertWidget(layout->count() - 1, panel->drawer());
    return panel;
  }
  void show() {
    window->show();
    pumpEvents();
  }
  // Setup of every product, as the plug-in sends it, on this thread.
  void setupAll() {
    for (const house::HouseSpec* spec : house::houseSpecsInOrder()) {
      const std::string text = houseDescription(*spec);
      const QByteArray art = houseBanner(*spec);
      ASSERT_EQ(tlvhouse_setup(spec->key, text.c_str(), reinterpret_cast<const unsigned char*>(art.constData()),
                               art.size()),
                1);
    }
  }
  // Lets the placement timers run and the widgets lay out.
  void settle() {
    clock.advanceBy(400);
    pumpEvents();
    clock.advanceBy(400);
    pumpEvents();
  }
  // The add-on's widgets below root with this object name.
  static int covers(QWidget* root, const char* name) {
    int n = 0;
    for (QWidget* w : root->findChildren<QWidget*>())
      if (w->objectName() == name) ++n;
    return n;
  }

  ManualScheduler clock;
  std::unique_ptr<QWidget> window;
};
