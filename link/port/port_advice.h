// What a technician can do about a port that cannot be opened: whose group
// the node belongs to and whether this login has it, and which program most
// likely took the device. Read from the node, the group file and sysfs'
// facts; nothing is opened.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/port/serial_port_facts.h"

namespace volmar {

// The account the program runs under, as far as the group check needs it.
struct Account {
  std::string user;
  std::vector<gid_t> groups;  // the groups this process has (its login's)
  // The group file's entry for a group id: its name and listed members.
  struct Group {
    std::string name;
    std::vector<std::string> members;
  };
  std::function<std::optional<Group>(gid_t)> group;
};

// The account of this process, from the system.
Account ThisAccount();

enum class GroupStanding : uint8_t {
  Unknown,         // the node's group could not be read
  Outside,         // the account is not in the node's group
  NotInThisLogin,  // the group file lists the account, but this login predates it
  Member,          // the account has the group: the refusal has another cause
};

struct NodeGroup {
  std::string name;  // the node's group ("dialout", "uucp"); empty when unknown
  GroupStanding standing = GroupStanding::Unknown;
};

// The group of the node at `path` and where `account` stands in it.
NodeGroup GroupOfNode(const std::string& path, const Account& account);

// A program known to take serial devices that the console needs.
enum class LikelyHolder : uint8_t {
  None,
  ModemManager,  // probes CDC-ACM interfaces as modems
  Brltty,        // claims CH340 and CP210x adapters as braille displays
};

// Who most likely holds a busy device with these facts.
LikelyHolder LikelyHolderWhenBusy(const SerialPortFacts& facts);
// Who most likely took a device with these facts that vanished.
LikelyHolder LikelyHolderWhenGone(const SerialPortFacts& facts);

}  // namespace volmar
