/*
 * Describes serial ports in translated text of one or more lines. PortDeviceDetails tells what is
 * known of a single device, with UsbText adding the USB facts. PassedOverDetails gathers the ports
 * that were not taken under their reasons, which ReasonText puts into words.
 */
#include "console/port_details.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <system_error>

namespace volmar {
namespace {

QString ReasonText(const PassedOverPort& port) {
  switch (port.reason) {
    case PassReason::Placeholder:
      return QCoreApplication::translate("PortDetails", "no UART behind the node");
    case PassReason::NoNode:
      return QCoreApplication::translate("PortDetails", "no device node");
    case PassReason::NotATerminal:
      return QCoreApplication::translate("PortDetails", "not a terminal device");
    // The stored number is read as an errno value; on Linux 13 gives "Permission denied".
    case PassReason::NotOpened:
      return QCoreApplication::translate("PortDetails", "could not be opened to look (%1)")
          .arg(QString::fromStdString(std::generic_category().message(port.system_error)));
    case PassReason::OtherKind:
      return QCoreApplication::translate("PortDetails",
                                         "neither an on-board port nor a USB or CDC adapter");
    case PassReason::SystemConsole:
      return QCoreApplication::translate("PortDetails", "the system console");
    case PassReason::Ambiguous:
      return QCoreApplication::translate("PortDetails",
                                         "fits as well as another port; none is taken");
    case PassReason::IsCom1:
      return QCoreApplication::translate("PortDetails", "it is com1:");
    case PassReason::IsCom2:
      return QCoreApplication::translate("PortDetails", "it is com2:");
  }
  return {};
}

QString UsbText(const UsbFacts& usb) {
  QStringList names;
  // Empty names are left out before joining, so an adapter that gives only its product shows no
  // stray space in front of it.
  for (const std::string& name : {usb.manufacturer, usb.product})
    if (!name.empty()) names << QString::fromStdString(name);
  const QString serial = usb.serial.empty()
                             ? QCoreApplication::translate("PortDetails", "no serial number")
                             : QCoreApplication::translate("PortDetails", "serial number %1")
                                   .arg(QString::fromStdString(usb.serial));
  // The five strings fill %1 to %5 in one call, and the interface number then fills %6.
  return QCoreApplication::translate("PortDetails",
                                     "USB adapter: %1 (%2:%3), %4, at USB %5 interface %6")
      .arg(names.join(QLatin1Char(' ')), QString::fromStdString(usb.vendor_id),
           QString::fromStdString(usb.product_id), serial, QString::fromStdString(usb.usb_path))
      .arg(usb.interface_number);
}

}  // namespace

// The device line is always there; the driver and USB lines appear only when known. Joining leaves
// no line end after the last.
QString PortDeviceDetails(const SerialPortFacts& facts) {
  QStringList lines;
  lines << QCoreApplication::translate("PortDetails", "Device: %1")
               .arg(QFile::decodeName(facts.path.c_str()));
  if (!facts.driver.empty())
    lines << QCoreApplication::translate("PortDetails", "Driver: %1")
                 .arg(QString::fromStdString(facts.driver));
  if (facts.usb) lines << UsbText(facts.usb_facts);
  return lines.join(QLatin1Char('\n'));
}

// Ports A and C without a node and B as the console give "A, C: no device node", then "B: the
// system console". An empty list gives an empty text, without the heading.
QString PassedOverDetails(const std::vector<PassedOverPort>& passed_over) {
  if (passed_over.empty()) return {};
  // One line per reason, in the order the reasons first came up.
  QStringList reasons;
  // Runs parallel to reasons: nodes[i] holds the ports for reasons[i], so both must grow together.
  QList<QStringList> nodes;
  for (const PassedOverPort& port : passed_over) {
    // Ports are grouped by the finished text, so two that failed to open with different system
    // errors get separate lines.
    const QString reason = ReasonText(port);
    qsizetype at = reasons.indexOf(reason);
    if (at < 0) {
      reasons << reason;
      nodes.append(QStringList());
      at = reasons.size() - 1;
    }
    nodes[at] << QFile::decodeName(port.facts.path.c_str());
  }
  QStringList lines{QCoreApplication::translate("PortDetails", "Passed over:")};
  // Both texts go in with one arg call, so a marker such as "%2" within a device path is not
  // replaced.
  for (qsizetype i = 0; i < reasons.size(); ++i)
    lines << QCoreApplication::translate("PortDetails", "%1: %2")
                 .arg(nodes[i].join(QStringLiteral(", ")), reasons[i]);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace volmar
