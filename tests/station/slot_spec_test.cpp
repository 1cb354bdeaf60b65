// The station's slots as the operator writes them: PORT[=NAME], each slot
// numbered, and the texts refused before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>

#include "station/slot_spec.h"
#include "station/unit_pattern.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using station::SlotSpecFault;

// Each row gives a text with the port and name it should split into, or null pointers and the
// fault it should be refused with. The single parser runs over these rows; the list parser is
// tested separately, since clashes of port or name need two slots. Both return a variant, so the
// tests ask which alternative it holds before reading it. The label test at the end shows how a
// slot's name and an address fill a pattern.
struct Case {
  const char* text;
  const char* port;
  const char* name;  // nullptr: refused with `fault`
  SlotSpecFault fault = SlotSpecFault::NoPort;
};

// Splitting at the first equals sign lets a name contain more of them, as in a=b. With no sign the
// name is the slot number passed in, 3 here. The last two rows mark the length limit: 40
// characters are taken, 41 refused.
TEST(SlotSpec, APortAndANameSplitAtTheFirstEquals) {
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "3"},
      {"com1:=Fixture A", "com1:", "Fixture A"},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0=a=b",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "a=b"},
      {"/dev/ttyUSB0=  spaced  ", "/dev/ttyUSB0", "  spaced  "},
      {"/dev/ttyUSB0=Fikstür Ğ", "/dev/ttyUSB0", "Fikstür Ğ"},
      {"=name", nullptr, nullptr, SlotSpecFault::NoPort},
      {"", nullptr, nullptr, SlotSpecFault::NoPort},
      {"/dev/ttyUSB0=", nullptr, nullptr, SlotSpecFault::EmptyName},
      {"/dev/ttyUSB0=\xff\xfe", nullptr, nullptr, SlotSpecFault::NameNotUtf8},
      {"/dev/ttyUSB0=a\tb", nullptr, nullptr, SlotSpecFault::NameControl},
      {"/dev/ttyUSB0=\x1b[2J", nullptr, nullptr, SlotSpecFault::NameControl},
      {"/dev/ttyUSB0=0123456789012345678901234567890123456789", "/dev/ttyUSB0",
       "0123456789012345678901234567890123456789"},
      {"/dev/ttyUSB0=01234567890123456789012345678901234567890", nullptr, nullptr,
       SlotSpecFault::NameTooLong},
  };
  for (const Case& c : cases) {
    const auto parsed = station::ParseSlotSpec(c.text, 3);
    // A null name marks a refusal, so the row's port is not looked at and the loop goes on after
    // checking the error.
    if (c.name == nullptr) {
      ASSERT_TRUE(std::holds_alternative<station::SlotSpecError>(parsed)) << c.text;
      EXPECT_EQ(std::get<station::SlotSpecError>(parsed).fault, c.fault) << c.text;
      // The error gives back the whole text, not just the part that was at fault.
      EXPECT_EQ(std::get<station::SlotSpecError>(parsed).text, c.text);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<station::SlotSpec>(parsed)) << c.text;
    const station::SlotSpec& spec = std::get<station::SlotSpec>(parsed);
    EXPECT_EQ(spec.port, c.port);
    EXPECT_EQ(spec.name, c.name);
    EXPECT_EQ(spec.index, 3u);
  }
}

// The first and third texts differ but lead to one file through the symbolic link, so the ports
// have to be compared by what they resolve to.
TEST(SlotSpec, TwoSlotsNamingOnePortByAnyNameAreRefused) {
  ScratchFolder folder;
  const std::string device = folder.MakeFile("ttyUSB0", {});
  const std::string by_id = folder.Path("usb-FTDI_FT232R_A1-if00-port0");
  std::filesystem::create_symlink(device, by_id);
  const std::vector<std::string> texts = {device + "=a", folder.Path("ttyUSB1") + "=b",
                                          by_id + "=c"};
  const auto parsed = station::ParseSlotSpecs(texts);
  ASSERT_TRUE(std::holds_alternative<station::SlotSpecError>(parsed));
  const auto& error = std::get<station::SlotSpecError>(parsed);
  EXPECT_EQ(error.fault, SlotSpecFault::SamePort);
  // The third slot is the one refused, and other names the first, which had the port before it.
  EXPECT_EQ(error.text, by_id + "=c");
  EXPECT_EQ(error.other, device + "=a");

  const std::vector<std::string> same_name = {"com1:=x", "com2:=x"};
  const auto named = station::ParseSlotSpecs(same_name);
  ASSERT_TRUE(std::holds_alternative<station::SlotSpecError>(named));
  EXPECT_EQ(std::get<station::SlotSpecError>(named).fault, SlotSpecFault::SameName);

  const std::vector<std::string> fine = {"com1:", "com2:=B"};
  // std::get throws if the list was refused, which fails the test here before the entries are
  // read.
  const auto specs = std::get<std::vector<station::SlotSpec>>(station::ParseSlotSpecs(fine));
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].name, "1");
  EXPECT_EQ(specs[1].name, "B");
  // The index is the place in the list counted from 1, whether or not the slot has a name of its
  // own.
  EXPECT_EQ(specs[1].index, 2u);
}

// A placeholder may occur more than once. Text that came in with the slot name is not searched
// again, so "{address}" inside a name survives.
TEST(UnitPattern, SlotAndAddressStandForTheirValues) {
  EXPECT_EQ(station::UnitLabel("VT-{slot}-{address}", 7, "A"), "VT-A-7");
  EXPECT_EQ(station::UnitLabel("{slot}{slot}", 1, "ab"), "abab");
  // A name is taken as it is, whatever it holds.
  EXPECT_EQ(station::UnitLabel("U-{slot}", 2, "{address}"), "U-{address}");
  EXPECT_EQ(station::UnitLabel("U-{slot}-{address}", 2), "U-{slot}-2");
}

}  // namespace
}  // namespace volmar::testing
