#pragma once
// The program's command line: `torvane [FILE]`. With a file the program starts with that
// file open, as if it had been chosen in the Open dialog; a file that does not exist yet
// starts an empty document of that name. "--" ends the options, so that a file whose
// name starts with "-" can be given; "-h" and "--help" print the usage and the options,
// "--version" the program's version.
//
// Plain C++: file names are bytes as the file system spells them.

#include <string>
#include <vector>

namespace commandline {

inline constexpr const char* kUsage = "Usage: torvane [FILE]";
// What --help prints after the usage line.
inline constexpr const char* kOptions =
    "Opens FILE; a name with no file yet starts an empty document of that name.\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --           end of options: a FILE that starts with '-' follows";
// The status of a start with arguments the program does not take.
inline constexpr int kUsageStatus = 2;

struct Arguments {
    enum class Outcome { Run, Help, Version, Usage };
    Outcome outcome = Outcome::Run;
    std::string file;  // empty: no file given
    std::string error; // for Usage: what was wrong, for the user
};

// Reads the arguments after the program's name.
Arguments parse(const std::vector<std::string>& arguments);

// What --version prints: "torvane" and the version.
std::string versionLine();

// `file` as a full path: links resolved where it exists; otherwise its folder's path
// resolved, where that exists, followed by its name.
std::string fullPath(const std::string& file);

// True when `path` names no file yet (nothing there, or a link to nothing); its folder
// may exist or not.
bool namesNothing(const std::string& path);

} // namespace commandline
