// VOLMAR50 demo: the console on two simulated terminals behind
// pseudo-terminals, beside a window that shows terminal 1 and lets the
// operator press its keys. It reads no options.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "console/event_loop_clock.h"
#include "console/recording/window_recording.h"
#include "console/tform1.h"
#include "console/translations.h"
#include "console/widget_dialogs.h"
#include "demo/demo_windows.h"
#include "demo/demo_wiring.h"
#include "demo/terminal_window.h"
#include "link/port/posix_port.h"
#include "records/sqlite_store.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  volmar::InstallTranslations(application);
  // Declared first so that it outlives the window's open ports.
  volmar::DemoWiring wiring;
  if (!wiring.ok()) {
    const QString text = QCoreApplication::translate(
        "Demo", "The pseudo-terminals of the simulated terminals could not be created.");
    std::fputs(qPrintable(text), stderr);
    std::fputc('\n', stderr);
    QMessageBox::critical(nullptr, QCoreApplication::translate("Demo", "VOLMAR50 demo"), text);
    return 1;
  }

  volmar::EventLoopClock clock;
  volmar::PosixPortProvider ports(wiring.PortDevices(), clock);
  volmar::WidgetDialogs dialogs;
  // The runs on the simulated terminals are recorded as the console's are,
  // in a file of their own that is never sent to the line's server.
  volmar::WindowRecording recording(
      {.database_path = volmar::records::DefaultDatabasePath("demo-records.sqlite"),
       .program_version = VOLMAR_VERSION,
       .local_only = true});
  volmar::TForm1 form(clock, ports, dialogs);
  form.AttachRecording(&recording);
  dialogs.set_parent(&form);

  volmar::TerminalWindow terminal(wiring.Access());
  volmar::ShowDemoWindows(form, terminal);
  return QApplication::exec();
}
