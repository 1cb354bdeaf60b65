#include "link/link.h"

#include <algorithm>

#include "link/link_listener.h"
#include "link/monitor/line_tap.h"
#include "link/port/baud_items.h"
#include "link/port/reconnecting_port.h"
#include "link/port/watched_port.h"
#include "link/protocol/crc16.h"
#include "link/protocol/record_decoder.h"
#include "link/protocol/status_text.h"

namespace volmar {

Link::Link(Clock& clock, PortProvider& ports, LinkListener* listener)
    : clock_(clock), ports_(ports), listener_(listener) {}

// A port that opens stays in the slot even when it refuses its settings, and
// outlives its device: when that goes, it is looked for and set up again.
PortSetupResult Link::OpenAndConfigure(ComPort port, uint32_t baud, std::unique_ptr<Port>& slot) {
  OpenedPort opened = ports_.Open(PortName(port));
  PortSetupResult result{PortName(port), opened.status, opened.device, std::move(opened.facts),
                         std::move(opened.passed_over)};
  if (!opened.port) {
    slot = nullptr;
    return result;
  }
  slot = std::make_unique<ReconnectingPort>(
      std::move(opened), clock_,
      [this, port, name = result.port_name](const ConnectionState& state) {
        if (tap_) tap_->DeviceChanged(port, state);
        if (listener_) listener_->ConnectionChanged(name, state);
      });
  result.status = slot->Configure(baud);
  return result;
}

PortSetupResult Link::SetupMainPort(ComPort port, uint32_t baud) {
  baud_reply_wait_ = BaudReplyWaitFor(baud);
  return OpenAndConfigure(port, baud, MainPort);
}

PortSetupResult Link::SetupAuxPort(ComPort main_port) {
  const PortSetupResult result = OpenAndConfigure(OtherPort(main_port), kAuxBaud, AuxPort);
  if (AuxPort) AuxPort = std::make_unique<WatchedPort>(std::move(AuxPort), tap_);
  return result;
}

uint16_t Link::Crc16(uint16_t count) const {
  return volmar::Crc16(RequestBuffer.data(), count);
}

ExchangeOutcome Link::Transact(uint8_t length, uint8_t address) {
  ++LinkCounters.PS;
  LinkFailed = true;
  const size_t frame_length = BuildFrame(RequestBuffer, length, address, FrameArea);

  ExchangeOutcome outcome;
  for (int attempt = 1; attempt <= kAttempts && !outcome.accepted(); ++attempt) {
    const size_t received = Attempt(frame_length, attempt);
    outcome.attempts = static_cast<uint8_t>(attempt);
    outcome.verdict =
        received == 0 ? ReplyVerdict::NoReply : JudgeReply(ReplyArea, received, RequestBuffer);
    if (tap_ && MainPort) tap_->ReplyRead({ReplyArea.data(), received}, attempt, outcome.verdict);
    if (!outcome.accepted()) continue;
    UnpackReply(ReplyArea, received, RequestBuffer);
    LinkFailed = false;
    --LinkCounters.HPS;
    Accept();
    outcome.status = StatusCode;
  }
  if (!outcome.accepted() && listener_) listener_->StatusChanged(kLinkFailureText);
  return outcome;
}

ExchangeOutcome Link::TransactWithReplyWait(uint8_t length, uint8_t address, uint16_t reply_wait) {
  ReplyWait = reply_wait;
  const ExchangeOutcome outcome = Transact(length, address);
  UseBaudReplyWait();
  return outcome;
}

void Link::Drain() {
  if (!MainPort) return;
  // Only what waits now: a line that never falls silent cannot hold us here.
  size_t stale = MainPort->Waiting();
  while (stale > 0) {
    const long got = MainPort->Read(ReplyArea.data(), std::min(stale, ReplyArea.size()));
    if (got <= 0) break;
    if (tap_) tap_->LeftOverDiscarded({ReplyArea.data(), static_cast<size_t>(got)});
    stale -= std::min(stale, static_cast<size_t>(got));
  }
}

size_t Link::Attempt(size_t frame_length, int attempt) {
  Drain();
  if (MainPort) {
    // A frame that did not leave is still an attempt: its reply wait runs out.
    LastWrite = MainPort->Write(FrameArea.data(), frame_length);
    if (tap_) tap_->FrameWritten({FrameArea.data(), frame_length}, attempt);
  }
  ++LinkCounters.TPS;
  ++LinkCounters.HPS;
  // The judge reads a record area as long as its length byte says: bytes
  // of an earlier reply must not complete one cut short.
  ReplyArea.fill(0);
  clock_.SleepMs(ReplyWait);

  if (!MainPort) return 0;
  const size_t waiting = std::min(MainPort->Waiting(), ReplyArea.size());
  if (waiting == 0) return 0;
  const long got = MainPort->Read(ReplyArea.data(), waiting);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void Link::Accept() {
  const uint8_t flags = ReplyArea[3];
  StatusCode = flags & kStatusMask;
  if (listener_) listener_->StatusChanged(StatusText(StatusCode));
  if ((flags & kFlagMotor) && listener_) listener_->MotorChanged(ReplyArea[kMotorPosition]);
  if (flags & kFlagRecords) {
    const uint8_t records_length = ReplyArea[RecordLengthPosition(flags)];
    DecodeRecords(RequestBuffer, records_length, RecordStart(flags), DeviceState, listener_);
  }
}

}  // namespace volmar
