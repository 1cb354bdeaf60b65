// The demo's two windows: the console, and beside it the simulated terminal
// as a window of its own, not one of the console's. The console's message
// boxes are modal to the console's window alone, so the terminal's keys and
// faults keep working while one is open. Closing the console ends the demo.
#pragma once

namespace volmar {

class TForm1;
class TerminalWindow;

// Places `terminal` to the right of `console` and shows both.
void ShowDemoWindows(TForm1& console, TerminalWindow& terminal);

}  // namespace volmar
