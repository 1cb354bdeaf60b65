// A page opened in a real browser (Debian's chromium), headless, with a
// profile of its own in a scratch folder and no way out to the network:
// the page as the browser built it, a picture of it, or its print.
#pragma once

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {

class HeadlessBrowser {
 public:
  // The page's DOM after the browser parsed it, serialised; empty when the
  // browser did not run.
  std::string DumpDom(const std::string& page) const { return Run("--dump-dom", page); }

  // A picture of the page's top `height` pixels, `width` wide, at `png`.
  bool Screenshot(const std::string& page, const std::string& png, int width, int height) const {
    return Ran("--window-size=" + std::to_string(width) + "," + std::to_string(height) +
                   " --screenshot='" + png + "'",
               page);
  }

  // The page printed to `pdf`, as a person prints it to PDF.
  bool PrintToPdf(const std::string& page, const std::string& pdf) const {
    return Ran("--no-pdf-header-footer --print-to-pdf='" + pdf + "'", page);
  }

 private:
  std::string Command(const std::string& action, const std::string& page) const {
    // --no-sandbox: the tests may run as root, where chromium's sandbox
    // refuses to start. The proxy that is no server keeps every request
    // from leaving the machine.
    return "timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run "
           "--disable-background-networking --disable-component-update --disable-sync "
           "--disable-extensions --proxy-server=127.0.0.1:9 --user-data-dir='" +
           profile_.Path("profile") + "' " + action + " 'file://" + page + "' 2>'" +
           profile_.Path("errors") + "'";
  }
  std::string Run(const std::string& action, const std::string& page) const {
    int exit_code = -1;
    std::string out = RunCommand(Command(action, page), &exit_code);
    return exit_code == 0 ? out : std::string();
  }
  bool Ran(const std::string& action, const std::string& page) const {
    int exit_code = -1;
    RunCommand(Command(action, page), &exit_code);
    return exit_code == 0;
  }

  ScratchFolder profile_;
};

}  // namespace volmar::testing
