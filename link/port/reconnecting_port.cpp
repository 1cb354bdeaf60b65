/*
 * Stands between the link and a device that may vanish. Configure, Waiting and Write first pass
 * through Ready, which may open the device again through TryReopen; Read works only on a port that
 * is already open. After the call, Check asks the port whether it was lost, and if so drops it and
 * sets the time of the next try. Change fills state_ before the observer sees it.
 */
#include "link/port/reconnecting_port.h"

#include <algorithm>

namespace volmar {

namespace {

constexpr uint64_t kUsPerMs = 1000;

// Picks the growing pause in TryReopen; other errors get the fixed one.
bool Held(PortError error) {
  return error == PortError::Busy || error == PortError::PermissionDenied;
}

}  // namespace

ReconnectingPort::ReconnectingPort(OpenedPort opened, Clock& clock, Observer observer)
    : port_(std::move(opened.port)),
      reopen_(std::move(opened.reopen)),
      facts_(std::move(opened.facts)),
      clock_(clock),
      observer_(std::move(observer)) {
  state_.device = std::move(opened.device);
}

PortStatus ReconnectingPort::Configure(uint32_t baud) {
  // Kept before Ready runs, so a device opened again within this call or later gets the new rate
  // and not the old one.
  baud_ = baud;
  if (!Ready()) return lost_;
  const PortStatus status = port_->Configure(baud);
  Check();
  return status;
}

size_t ReconnectingPort::Waiting() {
  if (!Ready()) return 0;
  const size_t waiting = port_->Waiting();
  Check();
  return waiting;
}

long ReconnectingPort::Read(uint8_t* data, size_t count) {
  // Only bytes of a device in use: a device opened again is first asked what
  // waits.
  if (!port_) return -1;
  const long got = port_->Read(data, count);
  Check();
  return got;
}

PortStatus ReconnectingPort::Write(const uint8_t* data, size_t count) {
  if (!Ready()) return lost_;
  const PortStatus status = port_->Write(data, count);
  Check();
  return status;
}

bool ReconnectingPort::Ready() {
  if (port_) return true;
  if (!reopen_) return false;
  const uint64_t now_us = clock_.NowUs();
  if (now_us < next_try_us_) return false;
  TryReopen(now_us);
  return port_ != nullptr;
}

void ReconnectingPort::Check() {
  const PortStatus lost = port_->Lost();
  if (lost.ok()) return;
  lost_ = lost;
  // The port is destroyed before the observer runs; lost_ keeps the reason, which Configure and
  // Write return until a try succeeds.
  port_.reset();
  next_try_us_ = clock_.NowUs() + kRetryMs * kUsPerMs;
  Change(Connection::Gone, lost, reopen_ ? kRetryMs : 0, false);
}

void ReconnectingPort::TryReopen(uint64_t now_us) {
  OpenedPort opened = reopen_();
  if (opened.port) {
    // Set up as it was before it went; a refusal shows at the next call,
    // as it would have at the first setup.
    if (baud_) opened.port->Configure(*baud_);
    if (opened.port->Lost().ok()) {
      port_ = std::move(opened.port);
      if (opened.reopen) reopen_ = std::move(opened.reopen);
      if (!opened.device.empty()) state_.device = std::move(opened.device);
      state_.moved_from = std::move(opened.moved_from);
      state_.moved_to = state_.moved_from.empty() || !opened.facts
                            ? std::string()
                            : opened.facts->usb_facts.usb_path;
      Change(Connection::Connected, {}, 0, false);
      // A move is told with one Connected change only; left in place, it would be told again with
      // the next loss.
      state_.moved_from.clear();
      state_.moved_to.clear();
      return;
    }
    // The port opened but was lost during setup, so its own status decides between held and gone
    // below.
    opened.status = opened.port->Lost();
  }

  if (Held(opened.status.error)) {
    const bool first = state_.connection != Connection::Held;
    if (first) held_since_us_ = now_us;
    // With the first refusal at 0 s and steady use of the port, tries come at 1, 3, 7 and 15 s;
    // the last finds 15000 ms held, so lasting turns true, and the pause stays at 8000 ms.
    held_retry_ms_ = first ? kHeldFirstRetryMs : std::min(held_retry_ms_ * 2, kHeldLongestRetryMs);
    next_try_us_ = now_us + held_retry_ms_ * kUsPerMs;
    const bool lasting = now_us - held_since_us_ >= kHeldPassingMs * kUsPerMs;
    Change(Connection::Held, opened.status, held_retry_ms_, lasting);
    return;
  }

  next_try_us_ = now_us + kRetryMs * kUsPerMs;
  // Still missing is what a gone device is; anything else is news.
  const bool news =
      state_.connection == Connection::Held ||
      (opened.status.error != PortError::Missing && opened.status.error != state_.reason.error);
  // Without news state_ stays as it is and the observer is not called, so a device that stays
  // missing is told once.
  if (news) Change(Connection::Gone, opened.status, kRetryMs, false);
}

void ReconnectingPort::Change(Connection connection, const PortStatus& reason, uint32_t retry_ms,
                              bool lasting) {
  state_.likely_holder = LikelyHolder::None;
  if (facts_ && connection == Connection::Gone)
    state_.likely_holder = LikelyHolderWhenGone(*facts_);
  if (facts_ && connection == Connection::Held && reason.error == PortError::Busy)
    state_.likely_holder = LikelyHolderWhenBusy(*facts_);
  state_.connection = connection;
  state_.reason = reason;
  state_.retry_ms = retry_ms;
  state_.lasting = lasting;
  if (observer_) observer_(state_);
}

}  // namespace volmar
