#pragma once
// What a file carries besides its bytes (owner, group, permission bits, extended
// attributes and with them ACLs), and whether a fresh file can be given all of it.

#include <string>
#include <sys/stat.h>

namespace torvane {

// Gives the file open as `to` the owner, group, mode bits and extended attributes of the
// file at `from` (whose status is `fromStat`), and drops extended attributes `to`
// has that `from` lacks (an ACL inherited from the folder). False when any of it could
// not be carried over exactly (an ordinary user cannot hand a file to another owner, a
// group bit the system clears, an attribute the file system refuses).
bool carryAttributes(const std::string& from, const struct stat& fromStat, int to);

} // namespace torvane
