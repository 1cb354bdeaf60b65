// A slot that plays a script instead of testing a unit: on a thread of its
// own, as a real slot runs, it posts the events of a plan's run, step after
// step, so that the Station window's tiles can be tested without a line.
// A run may be held before its end until the test releases it.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/station/station_slot.h"

namespace volmar::testing {

class ScriptedSlot final : public StationSlot {
 public:
  struct Step {
    bool passed = true;
    QStringList lines;  // its measurements
    QString text;       // the procedure's message
  };

  ScriptedSlot(QString name, QString adapter, std::string device, std::vector<Step> steps)
      : name_(std::move(name)),
        adapter_(std::move(adapter)),
        device_(std::move(device)),
        steps_(std::move(steps)) {}
  ~ScriptedSlot() override {
    Release();
    if (thread_.joinable()) thread_.join();
  }

  QString Name() const override { return name_; }
  QString Adapter() const override { return adapter_; }
  std::string Device() const override { return device_; }
  // Starting again while a run is held would wait for ever: that run is
  // released first, as a slot that is told twice lets the first run end.
  void Start(const QString& label) override {
    if (thread_.joinable()) {
      Release();
      thread_.join();
    }
    {
      std::lock_guard lock(mutex_);
      started_.push_back(label);
    }
    thread_ = std::thread([this, label] { Play(label); });
  }

  // Runs from now on wait before their end until Release.
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  std::vector<QString> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  void Play(const QString& label) {
    SlotEvent begun;
    begun.kind = SlotEvent::Kind::Started;
    begun.label = label;
    events().Post(begun);
    ProcedureOutcome verdict = ProcedureOutcome::Passed;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& step = steps_[i];
      SlotEvent progress;
      progress.kind = SlotEvent::Kind::Progress;
      progress.step = static_cast<int>(i);
      progress.percent = 50;
      events().Post(progress);
      if (!step.text.isEmpty()) {
        SlotEvent text;
        text.kind = SlotEvent::Kind::Text;
        text.step = static_cast<int>(i);
        text.text = step.text;
        events().Post(text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      SlotEvent ended;
      ended.kind = SlotEvent::Kind::StepEnded;
      ended.step = static_cast<int>(i);
      ended.passed = step.passed;
      ended.lines = step.lines;
      ended.text = step.text;
      events().Post(ended);
      if (!step.passed) {
        verdict = ProcedureOutcome::Failed;
        break;
      }
    }
    {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return !held_; });
    }
    SlotEvent end;
    end.kind = SlotEvent::Kind::Ended;
    end.outcome = verdict;
    events().Post(end);
  }

  const QString name_;
  const QString adapter_;
  const std::string device_;
  const std::vector<Step> steps_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<QString> started_;
  std::thread thread_;
};

}  // namespace volmar::testing
