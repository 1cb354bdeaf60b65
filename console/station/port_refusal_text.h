// Why a slot's port could not be opened, as the Station window's tile says
// it: the device and the program that holds it, by its name and process, or
// what else stands in the way.
#pragma once

#include <QString>

#include "station/port_refusal.h"

namespace volmar {

// `port` is the slot's port as the configuration names it.
QString PortRefusalText(const station::PortRefusal& refusal, const QString& port);

// The name of the process `pid` as the system tells it ("minicom"); empty
// when it cannot be read.
QString ProcessName(long pid, const char* proc_root = "/proc");

}  // namespace volmar
