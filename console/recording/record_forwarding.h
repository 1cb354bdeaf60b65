// Sends the station's waiting records on to the line's server, on a thread
// of its own with its own connection to the station's database, so that a
// slow or unreachable server never holds up the window or an exchange. It
// forwards when poked after a run and, while records wait, again every
// kRetrySeconds.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "records/forwarder.h"
#include "records/recorder.h"

namespace volmar {

class RecordForwarding {
 public:
  static constexpr int kRetrySeconds = 10;

  // Called on the forwarding thread after each attempt.
  using Report = std::function<void(const records::ForwardResult& result)>;

  RecordForwarding(records::RecorderOptions options, Report report);
  // Waits for an attempt under way to end.
  ~RecordForwarding();
  RecordForwarding(const RecordForwarding&) = delete;
  RecordForwarding& operator=(const RecordForwarding&) = delete;

  // Forward now (a run was recorded).
  void Poke();

 private:
  void Loop();
  records::ForwardResult ForwardOnce();

  const records::RecorderOptions options_;
  const Report report_;
  std::unique_ptr<records::Recorder> recorder_;  // the thread's own; opened on first use
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = true;  // records of an earlier run may wait
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace volmar
