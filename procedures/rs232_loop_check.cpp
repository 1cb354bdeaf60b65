#include "procedures/rs232_loop_check.h"

#include "link/protocol/requests.h"

#include <algorithm>
#include <array>

namespace volmar {

namespace {

constexpr int kPasses = 8;
constexpr int kPassBytes = 32;
constexpr uint16_t kPassReplyWait = 100;
// Time for the bytes to cross the auxiliary line before they are looked at.
constexpr uint32_t kSettleMs = 50;

constexpr uint8_t kFirstTestChar = '0';
constexpr uint8_t kLastTestChar = 'z';
// "Veritipi=" + one-digit type + " / " is 13 bytes; then the character and
// the record's zero byte.
constexpr size_t kEchoLength = 15;
constexpr size_t kEchoCharIndex = 13;

constexpr uint8_t PatternByte(int pass, int a) {
  return static_cast<uint8_t>(4 * a + pass);
}

ExchangeOutcome SendParameterBlock(Link& link, Operator& op) {
  // Calibration 0, all interface flags off.
  return link.Transact(PutCalibration(link.RequestBuffer, 0, 0), op.Address());
}

// One pass of the sending stage: true when the first 32 bytes read on AuxPort
// are the pass's pattern.
bool SendingPassSucceeds(Link& link, Operator& op, AnswerRecord& answers, int pass) {
  std::array<uint8_t, kPassBytes> pattern{};
  for (int a = 1; a <= kPassBytes; ++a) pattern[a - 1] = PatternByte(pass, a);
  answers(link.TransactWithReplyWait(PutRs232Data(link.RequestBuffer, pattern), op.Address(),
                                     kPassReplyWait));
  link.Pause(kSettleMs);

  // Missing bytes stay 0, which no pattern byte is. Bytes beyond the buffer
  // stay in the port.
  std::array<uint8_t, 128> received{};
  if (link.AuxPort) {
    const size_t waiting = std::min(link.AuxPort->Waiting(), received.size());
    if (waiting > 0) link.AuxPort->Read(received.data(), waiting);
  }
  for (int a = 1; a <= kPassBytes; ++a) {
    if (received[a - 1] != PatternByte(pass, a)) return false;
  }
  return true;
}

// One character of the receiving stage: true when the terminal's latest
// record 14 holds exactly `c` with a one-digit data type.
bool ReceivingCharSucceeds(Link& link, Operator& op, AnswerRecord& answers, uint8_t c) {
  // The POSIX port keeps no error state to clear before the write.
  const std::array<uint8_t, 3> line = {c, 13, 10};
  if (link.AuxPort) link.AuxPort->Write(line.data(), line.size());
  link.Pause(kSettleMs);
  answers(link.Transact(PutPoll(link.RequestBuffer), op.Address()));
  const auto& echo = link.DeviceState.ExtDataText;
  return echo.size() == kEchoLength && echo[kEchoCharIndex] == c;
}
}  // namespace

ProcedureResult RunRs232LoopTest(Link& link, Operator& op) {
  AnswerRecord answers;
  answers(SendParameterBlock(link, op));
  link.Pause(kSettleMs);
  link.DeviceState.ExtDataText.Clear();

  for (int pass = 1; pass <= kPasses; ++pass) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    if (!SendingPassSucceeds(link, op, answers, pass)) {
      return EndWith(op, answers.Failure(), "QTN RS232 Gönderme Hatası !");
    }
  }
  op.ShowMessage("QTN RS232 Gönderme Tamam!");

  // Data the terminal received while it was sending came from its own TX.
  if (!link.DeviceState.ExtDataText.empty()) {
    return EndWith(op, answers.Failure(), "QTN RS232 RX-TX Kısa Devre");
  }

  for (int c = kFirstTestChar; c <= kLastTestChar; ++c) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    if (!ReceivingCharSucceeds(link, op, answers, static_cast<uint8_t>(c))) {
      return EndWith(op, answers.Failure(), "QTNRS232 Okuma Hatası!");
    }
  }
  return EndWith(op, ProcedureOutcome::Passed, kRs232LoopTestPassed);
}

}  // namespace volmar
