/*
 * Turns a PassReason into words in two ways: a phrase for people, marked for translation, and a
 * fixed key for JSON. The two switches are separate, so a new reason needs a case in both.
 */
#include "link/port/serial_port_facts.h"

#include "link/translatable.h"

namespace volmar {

const char* PassReasonText(PassReason reason) {
  // There is no default, so a compiler that checks switches over enums can point out a reason
  // without a case.
  switch (reason) {
    case PassReason::Placeholder:
      return VOLMAR_TRANSLATABLE("PassReason", "no UART behind the node");
    case PassReason::NoNode:
      return VOLMAR_TRANSLATABLE("PassReason", "no device node");
    case PassReason::NotATerminal:
      return VOLMAR_TRANSLATABLE("PassReason", "not a terminal device");
    case PassReason::NotOpened:
      return VOLMAR_TRANSLATABLE("PassReason", "could not be opened to look");
    case PassReason::OtherKind:
      return VOLMAR_TRANSLATABLE("PassReason", "neither an on-board port nor a USB or CDC adapter");
    case PassReason::SystemConsole:
      return VOLMAR_TRANSLATABLE("PassReason", "the system console");
    case PassReason::Ambiguous:
      return VOLMAR_TRANSLATABLE("PassReason", "another port fits as well");
    case PassReason::IsCom1:
      return VOLMAR_TRANSLATABLE("PassReason", "it is com1:");
    case PassReason::IsCom2:
      return VOLMAR_TRANSLATABLE("PassReason", "it is com2:");
  }
  // Reached only by a value that names no reason, such as a number cast to PassReason; the caller
  // still gets a text.
  return VOLMAR_TRANSLATABLE("PassReason", "passed over");
}

// The keys are plain literals outside the translation macro, so they read the same in every
// language.
const char* PassReasonKey(PassReason reason) {
  switch (reason) {
    case PassReason::Placeholder:
      return "placeholder";
    case PassReason::NoNode:
      return "no-node";
    case PassReason::NotATerminal:
      return "not-a-terminal";
    case PassReason::NotOpened:
      return "not-opened";
    case PassReason::OtherKind:
      return "other-kind";
    case PassReason::SystemConsole:
      return "console";
    case PassReason::Ambiguous:
      return "ambiguous";
    case PassReason::IsCom1:
      return "com1";
    case PassReason::IsCom2:
      return "com2";
  }
  return "passed-over";
}

}  // namespace volmar
