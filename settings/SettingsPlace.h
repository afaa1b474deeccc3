#pragma once
// Whether the settings file's place can be trusted with the user's settings. Without HOME
// the file's folder is a temporary one, which other users may write to: one of them could
// plant the file, or a symbolic link in its place that makes the program overwrite another
// of the user's files or copy it where everyone can read it. Such places are not used.

#include <string>

namespace settings {

// Why the settings must not be kept in `folder`: it can be written by other users (world-
// writable, or group-writable and not the user's own), it belongs to another user, or it is
// reached through a symbolic link another user owns. Empty when it may be used, and when
// there is no such folder (nothing is read from it; writing reports the missing folder).
// The reason names the folder: "/tmp is shared with other users".
std::string folderRefusal(const std::string& folder);

// Why `path` must not be followed: it is a symbolic link owned by someone other than the
// user or root, or leads through one. Empty otherwise (no link, or links the user or root
// made). The reason names the link: "/x/TorvaneSettings.xml is a link owned by another
// user".
std::string linkRefusal(const std::string& path);

} // namespace settings
