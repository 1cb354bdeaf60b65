// volmar50-cli: the console's factory tests and firmware programming from a
// shell or a line controller's script.
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>

#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/run.h"

int main(int argc, char* argv[]) {
  using volmar::cli::ExitCode;
  try {
    volmar::cli::SetUpMessages();
    volmar::cli::CatchInterrupt();
    // A reader that goes away (`--capture - | head`) fails the write with
    // EPIPE, which the capture tells and the run outlives: a death by signal
    // would leave the run's record unfinished.
    std::signal(SIGPIPE, SIG_IGN);
    volmar::cli::CliOptions options;
    if (const auto ended =
            volmar::cli::ParseCommandLine(argc, argv, options, std::cout, std::cerr)) {
      return static_cast<int>(*ended);
    }
    return static_cast<int>(
        volmar::cli::Run(options, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1));
  } catch (const std::exception& error) {
    std::cerr << "volmar50-cli: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "volmar50-cli: " << _("unexpected failure") << '\n';
  }
  return static_cast<int>(ExitCode::kNoAnswer);
}
