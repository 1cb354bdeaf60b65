/*
 * Joins the driver and the non-empty USB facts with single blanks, so a missing fact leaves no
 * gap.
 */
#include "records/port_identity.h"

namespace volmar::records {

std::string AdapterIdentity(const SerialPortFacts& facts) {
  std::string text = facts.driver;
  if (!facts.usb) return text;
  const UsbFacts& usb = facts.usb_facts;
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    // With an empty driver name the text starts at the ids, without a leading blank.
    if (!text.empty()) text += ' ';
    text += part;
  };
  add(usb.vendor_id + ":" + usb.product_id);
  add(usb.manufacturer);
  add(usb.product);
  if (!usb.serial.empty()) add("serial " + usb.serial);
  if (!usb.usb_path.empty()) {
    add("at " + usb.usb_path + ":1." + std::to_string(usb.interface_number));
  }
  return text;
}

}  // namespace volmar::records
