/*
 * Converts a record's outcomes, identifiers and times between their in-memory form and text. One
 * table pairs outcomes with names and serves both directions as well as the list of outcomes, so
 * the three cannot drift apart. Times are held as microseconds since 1970 and pass through UtcText
 * and ParseUtcText, which undo each other for four-digit years. Nothing here keeps changeable
 * state, so the functions can be called in any order.
 */
#include "records/record.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace volmar::records {

namespace {

struct OutcomeName {
  RecordOutcome outcome;
  const char* name;
};

// Stored records carry these names: after a rename, RecordOutcomeFromName no longer recognises the
// old text. The row order is also the order RecordOutcomes hands out.
constexpr OutcomeName kOutcomeNames[] = {
    {RecordOutcome::Passed, "passed"},           {RecordOutcome::Failed, "failed"},
    {RecordOutcome::NoAnswer, "no answer"},      {RecordOutcome::FileError, "file error"},
    {RecordOutcome::NoFile, "no file"},          {RecordOutcome::Stopped, "stopped"},
    {RecordOutcome::Interrupted, "interrupted"},
};

// In the order of the window's menus: TEST, FLASH, then the version query.
constexpr const char* kProcedures[] = {
    procedure::kKeypadTest, procedure::kNvramTest, procedure::kFlashTest, procedure::kLoopTest,
    procedure::kProgram,    procedure::kEeprom,    procedure::kRs232,     procedure::kVersion,
};

// The outcomes in the order of their names.
constexpr std::array<RecordOutcome, std::size(kOutcomeNames)> OutcomesOfNames() {
  std::array<RecordOutcome, std::size(kOutcomeNames)> all{};
  for (size_t i = 0; i < all.size(); ++i) all[i] = kOutcomeNames[i].outcome;
  return all;
}
// Static storage keeps the span returned by RecordOutcomes valid for the whole run.
constexpr auto kOutcomes = OutcomesOfNames();

constexpr const char* kFactoryTests[] = {procedure::kNvramTest, procedure::kFlashTest,
                                         procedure::kLoopTest, procedure::kKeypadTest};

}  // namespace

// Interrupted never comes from here, since a procedure that returned an outcome has ended. The
// switch has no default, so a compiler can warn when a new ProcedureOutcome is not handled; a
// value outside the enumerators counts as Failed.
RecordOutcome RecordOutcomeOf(ProcedureOutcome outcome) {
  switch (outcome) {
    case ProcedureOutcome::Passed:
      return RecordOutcome::Passed;
    case ProcedureOutcome::Failed:
      return RecordOutcome::Failed;
    case ProcedureOutcome::NoAnswer:
      return RecordOutcome::NoAnswer;
    case ProcedureOutcome::FileError:
      return RecordOutcome::FileError;
    case ProcedureOutcome::NoFile:
      return RecordOutcome::NoFile;
    case ProcedureOutcome::Stopped:
      return RecordOutcome::Stopped;
  }
  return RecordOutcome::Failed;
}

const char* RecordOutcomeName(RecordOutcome outcome) {
  for (const OutcomeName& row : kOutcomeNames) {
    if (row.outcome == outcome) return row.name;
  }
  return "interrupted";
}

// The match is exact, case included; an unknown name gives none rather than a default outcome.
std::optional<RecordOutcome> RecordOutcomeFromName(std::string_view name) {
  for (const OutcomeName& row : kOutcomeNames) {
    if (name == row.name) return row.outcome;
  }
  return std::nullopt;
}

std::span<const RecordOutcome> RecordOutcomes() {
  return kOutcomes;
}

// procedure::kPlan is not among these, so a caller that also wants plan runs must add it.
std::span<const char* const> Procedures() {
  return kProcedures;
}

std::span<const char* const> FactoryTests() {
  return kFactoryTests;
}

std::string NewUuid() {
  // random_device reads the kernel's random source on Linux.
  std::random_device source;
  std::array<uint8_t, 16> bytes{};
  // Each 32-bit word fills four bytes, lowest byte first, so four draws make the 16.
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t word = source();
    for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  // Only the high half changes: 0xAB becomes 0x4B, so the third group always starts with 4.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string UtcText(int64_t us) {
  // Rounds down before 1970 too, because plain division rounds towards zero and would leave
  // negative microseconds. For -1 the second is -1 and the rest 999999, giving
  // "1969-12-31T23:59:59.999999Z".
  const int64_t seconds = us >= 0 ? us / 1'000'000 : (us - 999'999) / 1'000'000;
  const auto micros = static_cast<long>(us - seconds * 1'000'000);
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, micros);
  return text.data();
}

std::optional<int64_t> ParseUtcText(std::string_view text) {
  // "YYYY-MM-DD", optionally "THH:MM[:SS[.ffffff]]" and "Z".
  const std::string copy(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int used = 0;
  // sscanf does not count %n in its result, so `used` checks the width separately: "2026-1-5"
  // yields three numbers but only 8 characters, and is refused.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) {
    return std::nullopt;
  }
  size_t at = 10;
  int64_t micros = 0;
  if (at < copy.size() && (copy[at] == 'T' || copy[at] == ' ')) {
    int more = 0;
    if (std::sscanf(copy.c_str() + at + 1, "%2d:%2d%n", &hour, &minute, &more) != 2 || more != 5) {
      return std::nullopt;
    }
    // Skips the separator and the five characters of "HH:MM".
    at += 6;
    if (at < copy.size() && copy[at] == ':') {
      if (std::sscanf(copy.c_str() + at + 1, "%2d%n", &second, &more) != 1 || more != 2) {
        return std::nullopt;
      }
      at += 3;
      if (at < copy.size() && copy[at] == '.') {
        ++at;
        // The first digit is worth 100000 microseconds, so ".5" gives 500000. From the seventh
        // digit on the scale is 0 and further digits are read but add nothing.
        int64_t scale = 100'000;
        while (at < copy.size() && copy[at] >= '0' && copy[at] <= '9') {
          micros += (copy[at] - '0') * scale;
          scale /= 10;
          ++at;
        }
      }
    }
  }
  if (at < copy.size() && copy[at] == 'Z') ++at;
  // Anything left over, such as an offset "+01:00", refuses the whole text.
  if (at != copy.size()) return std::nullopt;
  // Second 60 is let through for a leap second; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
  const std::time_t seconds = timegm(&parts);
  return static_cast<int64_t>(seconds) * 1'000'000 + micros;
}

int64_t UtcNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace volmar::records
