#pragma once
// The program's command line: `torvane [FILE]`. With a file the program starts with that
// file open, as if it had been chosen in the Open dialog; a file that does not exist yet
// starts an empty document of that name. "--" ends the options, so that a file whose
// name starts with "-" can be given; "-h" and "--help" print the usage line.
//
// Plain C++: file names are bytes as the file system spells them.

#include <string>
#include <vector>

namespace commandline {

inline constexpr const char* kUsage = "Usage: torvane [FILE]";
// The status of a start with arguments the program does not take.
inline constexpr int kUsageStatus = 2;

struct Arguments {
    enum class Outcome { Run, Help, Usage };
    Outcome outcome = Outcome::Run;
    std::string file;  // empty: no file given
    std::string error; // for Usage: what was wrong, for the user
};

// Reads the arguments after the program's name.
Arguments parse(const std::vector<std::string>& arguments);

// `file` as a full path: links resolved where it exists; otherwise its folder's path
// resolved, where that exists, followed by its name.
std::string fullPath(const std::string& file);

// True when `path` names no file yet (nothing there, or a link to nothing); its folder
// may exist or not.
bool namesNothing(const std::string& path);

} // namespace commandline
