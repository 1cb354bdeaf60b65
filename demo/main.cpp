// VOLMAR50 demo: the console on two simulated terminals behind
// pseudo-terminals, beside a window that shows terminal 1 and lets the
// operator press its keys. It reads no options.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include <QDir>
#include <QFileInfo>

#include "console/event_loop_clock.h"
#include "console/line_serving.h"
#include "console/recording/window_recording.h"
#include "console/station/plan_slot.h"
#include "console/tform1.h"
#include "console/translations.h"
#include "console/widget_dialogs.h"
#include "demo/demo_station.h"
#include "demo/demo_windows.h"
#include "demo/demo_wiring.h"
#include "demo/terminal_window.h"
#include "link/port/posix_port.h"
#include "records/sqlite_store.h"

namespace {

// The example plan: installed beside the program, or in the source tree of
// the build it comes from.
QString ExamplePlan() {
  const QString installed =
      QDir(QCoreApplication::applicationDirPath())
          .filePath(QStringLiteral("../share/volmar50/plans/example/vt-200.toml"));
  if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
  return QStringLiteral(VOLMAR_EXAMPLE_PLAN);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  volmar::InstallTranslations(application);
  // Declared first so that it outlives the window's open ports.
  volmar::DemoWiring wiring;
  volmar::DemoStation station;
  if (!wiring.ok() || !station.ok()) {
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
  // The Station window's slots each on a simulated terminal of their own,
  // the example plan chosen, their runs recorded with the console's.
  volmar::StationWindow::Options fixtures;
  for (const volmar::SlotPort& slot : station.Fixtures()) fixtures.fixtures.push_back(slot);
  fixtures.make_slot = volmar::PlanSlots(
      {.records = recording.options(), .recorded = [&recording] { recording.SlotRecorded(); }});
  fixtures.plan = ExamplePlan();
  form.AttachStation(std::move(fixtures));
  volmar::ServeLineToReaders(form, clock, "demo", "volmar50-demo");
  dialogs.set_parent(&form);

  volmar::TerminalWindow terminal(wiring.Access());
  volmar::ShowDemoWindows(form, terminal);
  return QApplication::exec();
}
