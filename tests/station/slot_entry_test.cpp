// The station's slots as the operator writes them: PORT[=NAME], each slot
// numbered, and the texts refused before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>

#include "station/slot_entry.h"
#include "station/unit_pattern.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using station::SlotEntryFault;

// Texts go through the slot parser, and the variant it returns is checked for either an entry or
// an error. The table of cases covers one text at a time, parsed as slot 3; a second test hands
// over whole lists, where slots can clash with one another. A last test covers the unit labels
// built from a pattern, an address and a slot name. In a table row a null name means refusal, and
// the fault is compared in such rows alone.
struct Case {
  const char* text;
  const char* port;
  const char* name;  // nullptr: refused with `fault`
  SlotEntryFault fault = SlotEntryFault::NoPort;
};

// A text without an equals sign gets its slot number as name, here "3". An equals sign with
// nothing after it is refused instead. Spaces around a name are kept, and 40 characters pass where
// 41 do not.
TEST(SlotEntry, APortAndANameSplitAtTheFirstEquals) {
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "3"},
      {"com1:=Fixture A", "com1:", "Fixture A"},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0=a=b",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "a=b"},
      {"/dev/ttyUSB0=  spaced  ", "/dev/ttyUSB0", "  spaced  "},
      {"/dev/ttyUSB0=Fikstür Ğ", "/dev/ttyUSB0", "Fikstür Ğ"},
      {"=name", nullptr, nullptr, SlotEntryFault::NoPort},
      {"", nullptr, nullptr, SlotEntryFault::NoPort},
      {"/dev/ttyUSB0=", nullptr, nullptr, SlotEntryFault::EmptyName},
      {"/dev/ttyUSB0=\xff\xfe", nullptr, nullptr, SlotEntryFault::NameNotUtf8},
      {"/dev/ttyUSB0=a\tb", nullptr, nullptr, SlotEntryFault::NameControl},
      {"/dev/ttyUSB0=\x1b[2J", nullptr, nullptr, SlotEntryFault::NameControl},
      {"/dev/ttyUSB0=0123456789012345678901234567890123456789", "/dev/ttyUSB0",
       "0123456789012345678901234567890123456789"},
      {"/dev/ttyUSB0=01234567890123456789012345678901234567890", nullptr, nullptr,
       SlotEntryFault::NameTooLong},
  };
  for (const Case& c : cases) {
    const auto parsed = station::ParseSlotEntry(c.text, 3);
    if (c.name == nullptr) {
      // This has to be an ASSERT, because std::get throws when the variant holds the other
      // alternative.
      ASSERT_TRUE(std::holds_alternative<station::SlotEntryError>(parsed)) << c.text;
      EXPECT_EQ(std::get<station::SlotEntryError>(parsed).fault, c.fault) << c.text;
      EXPECT_EQ(std::get<station::SlotEntryError>(parsed).text, c.text);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<station::SlotEntry>(parsed)) << c.text;
    const station::SlotEntry& entry = std::get<station::SlotEntry>(parsed);
    EXPECT_EQ(entry.port, c.port);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.index, 3u);
  }
}

// The link and the device file are one port under two paths, so comparing the texts would miss the
// clash. ttyUSB1 does not exist in the folder and is still not what gets reported.
TEST(SlotEntry, TwoSlotsNamingOnePortByAnyNameAreRefused) {
  ScratchFolder folder;
  const std::string device = folder.MakeFile("ttyUSB0", {});
  const std::string by_id = folder.Path("usb-FTDI_FT232R_A1-if00-port0");
  std::filesystem::create_symlink(device, by_id);
  const std::vector<std::string> texts = {device + "=a", folder.Path("ttyUSB1") + "=b",
                                          by_id + "=c"};
  const auto parsed = station::ParseSlotEntries(texts);
  ASSERT_TRUE(std::holds_alternative<station::SlotEntryError>(parsed));
  const auto& error = std::get<station::SlotEntryError>(parsed);
  EXPECT_EQ(error.fault, SlotEntryFault::SamePort);
  // The error carries the later entry as text and the earlier one it clashes with as other, both
  // as written, name included.
  EXPECT_EQ(error.text, by_id + "=c");
  EXPECT_EQ(error.other, device + "=a");

  // Different ports do not help when the names are equal.
  const std::vector<std::string> same_name = {"com1:=x", "com2:=x"};
  const auto named = station::ParseSlotEntries(same_name);
  ASSERT_TRUE(std::holds_alternative<station::SlotEntryError>(named));
  EXPECT_EQ(std::get<station::SlotEntryError>(named).fault, SlotEntryFault::SameName);

  const std::vector<std::string> fine = {"com1:", "com2:=B"};
  const auto entries = std::get<std::vector<station::SlotEntry>>(station::ParseSlotEntries(fine));
  ASSERT_EQ(entries.size(), 2u);
  // Numbering starts at 1, and an unnamed slot takes its number as its name.
  EXPECT_EQ(entries[0].name, "1");
  EXPECT_EQ(entries[1].name, "B");
  EXPECT_EQ(entries[1].index, 2u);
}

TEST(UnitPattern, SlotAndAddressStandForTheirValues) {
  EXPECT_EQ(station::UnitLabel("VT-{slot}-{address}", 7, "A"), "VT-A-7");
  EXPECT_EQ(station::UnitLabel("{slot}{slot}", 1, "ab"), "abab");
  // A name is taken as it is, whatever it holds.
  EXPECT_EQ(station::UnitLabel("U-{slot}", 2, "{address}"), "U-{address}");
  // Without a slot name {slot} stays in the label as it is, while {address} is still filled in.
  EXPECT_EQ(station::UnitLabel("U-{slot}-{address}", 2), "U-{slot}-2");
}

}  // namespace
}  // namespace volmar::testing
