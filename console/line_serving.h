// The window's line, served to Wireshark's interface from "Kosulla" on.
#pragma once

#include "link/clock.h"

namespace volmar {

class TForm1;

// Serves `form`'s line as `kind`-PID ("window-1234") and names `program` in
// its description; when the socket cannot be made the console runs on
// without it and says why on standard error.
void ServeLineToReaders(TForm1& form, Clock& clock, const char* kind, const char* program);

}  // namespace volmar
