// The console's link to its terminals: the two ports, the shared request
// buffer and the exchange with its counters and decoded device state. The
// window owns one Link; everything runs on the window's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/exchange_outcome.h"
#include "link/port/com_port.h"
#include "link/port/port.h"
#include "link/protocol/device_state.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

class LineTap;
class LinkListener;
namespace testing {
class LinkSeam;
}

struct LinkCounters {
  int32_t PS = 0;   // exchanges started
  int32_t TPS = 0;  // frames written, one per attempt
  int32_t HPS = 0;  // attempts that ended without an accepted reply
};

struct PortSetupResult {
  const char* port_name = "";
  PortStatus status;                        // why the port could not be opened or set up
  std::string device;                       // the device behind the name; empty when none
  std::optional<SerialPortFacts> facts;     // what the device is, when known
  std::vector<PassedOverPort> passed_over;  // serial nodes not taken for the name

  bool ok() const { return status.ok(); }
};

class Link {
 public:
  static constexpr int kAttempts = 3;
  static constexpr uint32_t kAuxBaud = 9600;

  Link(Clock& clock, PortProvider& ports, LinkListener* listener = nullptr);

  // Opens `port` as MainPort at `baud`, 8N1, and sets BaudReplyWait. A port
  // that opens but refuses its settings stays the MainPort. ReplyWait stays
  // as it was until UseBaudReplyWait: the window calls it once the operator
  // has seen how the set-up went.
  PortSetupResult SetupMainPort(ComPort port, uint32_t baud);
  // The default reply wait of the baud rate MainPort was set up at; 0 before.
  uint16_t BaudReplyWait() const { return baud_reply_wait_; }
  // Every exchange from now on waits BaudReplyWait for its reply.
  void UseBaudReplyWait() { ReplyWait = baud_reply_wait_; }
  // Firmware programming's wait for its blocks, and the one it leaves behind:
  // the only reply wait kept across exchanges other than BaudReplyWait. It
  // holds until the next exchange with a wait of its own (the version query)
  // or UseBaudReplyWait.
  void UseFirmwareProgrammingReplyWait(uint16_t reply_wait) { ReplyWait = reply_wait; }
  // Opens the port MainPort does not use as AuxPort, at 9600 baud 8N1.
  PortSetupResult SetupAuxPort(ComPort main_port);

  // Sends RequestBuffer bytes 0..length-1 to `address` and takes the reply,
  // with up to three attempts, and returns what it came to. It also leaves
  // that in LinkFailed, StatusCode, DeviceState and LinkCounters, and tells
  // the listener, for the window and the procedures that read them there.
  ExchangeOutcome Transact(uint8_t length, uint8_t address);
  // One exchange that waits `reply_wait` ms for its reply instead of the
  // current ReplyWait; ReplyWait is BaudReplyWait again afterwards.
  ExchangeOutcome TransactWithReplyWait(uint8_t length, uint8_t address, uint16_t reply_wait);

  // CRC-16 of RequestBuffer bytes 0..count-1.
  uint16_t Crc16(uint16_t count) const;

  // A pause of the procedures (the console's Sleep).
  void Pause(uint32_t ms) { clock_.SleepMs(ms); }
  Clock& clock() { return clock_; }

  void set_listener(LinkListener* listener) { listener_ = listener; }
  // Who watches the line from now on (the line monitor); nullptr for no one.
  void set_tap(LineTap* tap) { tap_ = tap; }

  RequestBufferArea RequestBuffer{};
  volmar::LinkCounters LinkCounters;
  bool LinkFailed = false;
  uint8_t StatusCode = 0;
  uint16_t ReplyWait = 0;
  volmar::DeviceState DeviceState;
  std::unique_ptr<Port> AuxPort;

 private:
  // Tests put a port of their own in MainPort's place and read the raw reply.
  friend class testing::LinkSeam;

  PortSetupResult OpenAndConfigure(ComPort port, uint32_t baud, std::unique_ptr<Port>& slot);
  void Drain();
  // One attempt: drain, write, wait, read. Returns the bytes read, 0 if none.
  size_t Attempt(size_t frame_length, int attempt);
  void Accept();

  FrameAreaBuffer FrameArea{};
  ReplyAreaBuffer ReplyArea{};
  PortStatus LastWrite;  // of the last frame written on MainPort
  std::unique_ptr<Port> MainPort;
  uint16_t baud_reply_wait_ = 0;

  Clock& clock_;
  PortProvider& ports_;
  LinkListener* listener_;
  LineTap* tap_ = nullptr;
};

}  // namespace volmar
