// The Station window: test plans run on slots of their own, each on its own
// line and thread. The console's window only opens it and tells which
// devices its own com ports hold, so that no slot takes one of them.
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "console/port_holder_text.h"
#include "console/tform1.h"
#include "link/port/com_port.h"
#include "link/port/port_holders.h"

namespace volmar {
namespace {

bool SameDevice(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

void TForm1::AttachStation(StationWindow::Options options) {
  if (!options.held_here) {
    options.held_here = [this](const std::string& device) {
      const QString port = ComPortHolding(device);
      return port.isEmpty() ? QString() : MainWindowHolder(port);
    };
  }
  station_options_ = std::move(options);
  findChild<QToolButton*>(QStringLiteral("station_button"))->show();
}

void TForm1::ShowStationWindow() {
  if (!station_options_) return;
  if (!station_window_) {
    station_window_ = std::make_unique<StationWindow>(*station_options_);
    // The program ends with the console's window, open Station window or not.
    station_window_->setAttribute(Qt::WA_QuitOnClose, false);
  }
  station_window_->show();
  station_window_->raise();
  station_window_->activateWindow();
}

QString TForm1::HolderInStation(const PortSetupResult& refused) const {
  // A busy device that this process holds, on a slot's port: that slot's.
  if (!station_window_ || refused.status.error != PortError::Busy || refused.device.empty() ||
      !ThisProcessHolds("/proc", refused.device))
    return {};
  const QString slot = station_window_->SlotOn(refused.device);
  return slot.isEmpty() ? QString() : StationSlotHolder(slot);
}

QString TForm1::ComPortHolding(const std::string& device) const {
  const ComPort main = MarkedPort();
  if (SameDevice(device, main_device_)) return QString::fromLatin1(PortName(main));
  if (SameDevice(device, aux_device_)) return QString::fromLatin1(PortName(OtherPort(main)));
  return {};
}

}  // namespace volmar
