// VOLMAR50: the service and factory-test console for QTN terminals.
#include <QApplication>

#include "console/event_loop_clock.h"
#include "console/recording/window_recording.h"
#include "console/station/plan_slot.h"
#include "console/tform1.h"
#include "console/translations.h"
#include "console/widget_dialogs.h"
#include "link/port/host_port_provider.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  volmar::InstallTranslations(application);
  volmar::EventLoopClock clock;
  volmar::HostPortProvider ports(clock);
  volmar::WidgetDialogs dialogs;
  // Every procedure run is recorded in the user's data folder, and sent on
  // to the line's server when the configuration names one.
  volmar::WindowRecording recording({.program_version = VOLMAR_VERSION});
  volmar::TForm1 form(clock, ports, dialogs);
  form.AttachRecording(&recording);
  // The Station window's slots record where the window does, each unit's
  // record required, and are forwarded with the window's own.
  volmar::StationWindow::Options station;
  station.ports = volmar::StationPortChoices();
  station.make_slot = volmar::PlanSlots(
      {.records = recording.options(), .recorded = [&recording] { recording.SlotRecorded(); }});
  form.AttachStation(std::move(station));
  dialogs.set_parent(&form);
  form.show();
  return QApplication::exec();
}
