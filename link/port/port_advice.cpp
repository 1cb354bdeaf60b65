/*
 * Compares the group that owns a device node with the account's groups, and guesses from a port's
 * USB facts which program has taken it. GroupOfNode works on the Account it is given, including
 * that account's group lookup; a failed stat or lookup leaves the standing Unknown.
 */
#include "link/port/port_advice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace volmar {

Account ThisAccount() {
  Account account;
  if (const passwd* user = ::getpwuid(::geteuid())) account.user = user->pw_name;
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    account.groups.resize(static_cast<size_t>(count));
    // The group set can change between the two calls: the second count trims the list, and a
    // failure (-1) empties it.
    account.groups.resize(
        static_cast<size_t>(std::max(0, ::getgroups(count, account.groups.data()))));
  }
  // getgroups may leave out the effective group; a duplicate does not disturb the search in
  // GroupOfNode.
  account.groups.push_back(::getegid());
  account.group = [](gid_t id) -> std::optional<Account::Group> {
    const group* entry = ::getgrgid(id);
    if (entry == nullptr) return std::nullopt;
    // getgrgid's result may be overwritten by a later call, so name and members are copied out.
    Account::Group found{entry->gr_name, {}};
    for (char** member = entry->gr_mem; member && *member; ++member)
      found.members.emplace_back(*member);
    return found;
  };
  return account;
}

NodeGroup GroupOfNode(const std::string& path, const Account& account) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0 || !account.group) return {};
  const std::optional<Account::Group> entry = account.group(node.st_gid);
  if (!entry) return {};
  NodeGroup found{entry->name, GroupStanding::Outside};
  const auto& groups = account.groups;
  // The process's own groups are checked first because they decide access. A user added to the
  // group after logging in is found only in the entry's members: NotInThisLogin.
  if (std::find(groups.begin(), groups.end(), node.st_gid) != groups.end()) {
    found.standing = GroupStanding::Member;
  } else if (std::find(entry->members.begin(), entry->members.end(), account.user) !=
             entry->members.end()) {
    found.standing = GroupStanding::NotInThisLogin;
  }
  return found;
}

namespace {

// Adapters that brltty's udev rules claim as braille displays.
bool BrailleLookalike(const UsbFacts& usb) {
  return (usb.vendor_id == "1a86" && usb.product_id == "7523") ||
         (usb.vendor_id == "10c4" && usb.product_id == "ea60");
}

}  // namespace

LikelyHolder LikelyHolderWhenBusy(const SerialPortFacts& facts) {
  return facts.usb && facts.driver == "cdc_acm" ? LikelyHolder::ModemManager : LikelyHolder::None;
}

LikelyHolder LikelyHolderWhenGone(const SerialPortFacts& facts) {
  return facts.usb && BrailleLookalike(facts.usb_facts) ? LikelyHolder::Brltty : LikelyHolder::None;
}

}  // namespace volmar
