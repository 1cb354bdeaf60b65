// VOLMAR50: the service and factory-test console for QTN terminals.
#include <QApplication>

#include "console/event_loop_clock.h"
#include "console/line_serving.h"
#include "console/recording/window_recording.h"
#include "console/station/plan_slot.h"
#include "console/station/slot_entry_text.h"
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
  // The Station window's slots: the configuration's slot lines, or one on
  // a port chosen in the window. They record where the window does, each
  // unit's record required, forwarded with the window's own; the line's
  // server gives the labels of a plan that asks for them.
  volmar::StationWindow::Options station = volmar::StationFixtures(recording.options().config);
  station.ports = volmar::StationPortChoices();
  volmar::PlanSlotSetup slot_setup{.records = recording.options(),
                                   .recorded = [&recording] { recording.SlotRecorded(); }};
  if (const volmar::records::Recorder* recorder = recording.recorder();
      recorder != nullptr && recorder->has_server()) {
    station.server_labels = true;
    slot_setup.label_allocator = [recorder] { return recorder->NewLabelAllocator(); };
  }
  station.make_slot = volmar::PlanSlots(std::move(slot_setup));
  form.AttachStation(std::move(station));
  volmar::ServeLineToReaders(form, clock, "window", "volmar50");
  dialogs.set_parent(&form);
  form.show();
  return QApplication::exec();
}
