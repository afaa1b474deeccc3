#include "settings/SettingsPlace.h"

#include "files/FileHelpers.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace settings {
namespace {

// Hops through symbolic links before giving up, as the system itself does.
constexpr int kMaxLinkHops = 40;

// `folder` as the user would write it: without the trailing "/" the location rule adds.
std::string shown(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

std::string linkRefusal(const std::string& path) {
    const uid_t me = ::geteuid();
    std::string at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {};
        if (st.st_uid != me && st.st_uid != 0)
            return at + " is a link owned by another user";
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return {}; // unreadable: opening it fails on its own
        std::string to(target.data(), static_cast<std::size_t>(n));
        at = to.front() == '/' ? to : torvane::files::folderOf(at) + "/" + to;
    }
    return {}; // a loop: opening it fails on its own
}

std::string folderRefusal(const std::string& folder) {
    const std::string name = shown(folder);
    if (std::string why = linkRefusal(name); !why.empty())
        return why;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return {};
    const bool own = st.st_uid == ::geteuid();
    // Another user who can write the folder can put anything under the file's name.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !own))
        return name + " is shared with other users";
    if (!own)
        return name + " belongs to another user";
    return {};
}

} // namespace settings
