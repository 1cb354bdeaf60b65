#include "cli/messages.h"

#include <clocale>
#include <filesystem>
#include <system_error>

namespace volmar::cli {

void SetUpMessages() {
  SetUpMessages(VOLMAR_LOCALE_FROM_PROGRAM);
}

void SetUpMessages(const char* locale_from_program) {
  // The messages' language and their characters (the system's own texts,
  // such as why a file cannot be read, come in the locale's character set);
  // numbers stay those of the C locale, so that nothing printed for a
  // program to read changes.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = error ? std::filesystem::path(VOLMAR_LOCALE_DIR)
                                             : program.parent_path() / locale_from_program;
  ::bindtextdomain(VOLMAR_TEXT_DOMAIN, folder.c_str());
  ::bind_textdomain_codeset(VOLMAR_TEXT_DOMAIN, "UTF-8");
  ::textdomain(VOLMAR_TEXT_DOMAIN);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string text;
  text.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t index = static_cast<size_t>(pattern[i + 1] - '1');
      if (index < args.size()) {
        text += *(args.begin() + index);
        ++i;
        continue;
      }
    }
    text += c;
  }
  return text;
}

}  // namespace volmar::cli
