/*
 * Opens the tap server for this process, named by program and process id, and hands it to the
 * form.
 */
#include "console/line_serving.h"

#include <unistd.h>

#include <QCoreApplication>

#include <iostream>
#include <string>

#include "console/tform1.h"

namespace volmar {

void ServeLineToReaders(TForm1& form, Clock& clock, const char* kind, const char* program) {
  std::string error;
  auto server = tap::ServeThisProcess(
      clock, kind, std::string(program) + ", process " + std::to_string(::getpid()), &error);
  if (!server) {
    const QString text =
        QCoreApplication::translate("LineServing", "the line is not served to Wireshark: %1")
            .arg(QString::fromStdString(error));
    std::cerr << program << ": " << text.toStdString() << '\n';
  }
  // Reached after a failure too: `server` is then empty, and ServeLine has to take that.
  form.ServeLine(std::move(server));
}

}  // namespace volmar
