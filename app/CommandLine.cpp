/*
 * Sorts the program's arguments into an outcome and turns a file name into a full path. parse
 * works on the strings alone, while fullPath and namesNothing ask the file system at the time of
 * the call. No state is kept between calls, and failures come back as values: an error text, a
 * fallback path or false.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace commandline {
namespace {

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The buffer doubles while getcwd reports ERANGE; any other failure gives ".", so fullPath then
// builds a relative path.
std::string currentFolder() {
    std::string folder(PATH_MAX, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return ".";
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

} // namespace

Arguments parse(const std::vector<std::string>& arguments) {
    Arguments result;
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            // Returns at once, so arguments after it are not checked.
            result.outcome = Arguments::Outcome::Help;
            return result;
        } else if (options && argument == "--version") {
            result.outcome = Arguments::Outcome::Version;
            return result;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" has size 1 and is taken as a file name.
            result.outcome = Arguments::Outcome::Usage;
            result.error = "unknown option '" + argument + "'";
            return result;
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() > 1) {
        result.outcome = Arguments::Outcome::Usage;
        result.error = "one file at a time";
    } else if (files.size() == 1 && files.front().empty()) {
        result.outcome = Arguments::Outcome::Usage;
        result.error = "an empty file name";
    } else if (files.size() == 1) {
        result.file = files.front();
    }
    return result;
}

std::string versionLine() {
    return std::string("torvane ") + TORVANE_VERSION;
}

std::string fullPath(const std::string& file) {
    if (std::string resolved = realPath(file); !resolved.empty())
        return resolved;
    std::string path = file.front() == '/' ? file : currentFolder() + "/" + file;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    // For "/new.txt" the folder is "/", dropped here because the rest already starts with a slash;
    // otherwise the result would be "//new.txt".
    if (std::string resolved = realPath(folder); !resolved.empty())
        return (resolved == "/" ? "" : resolved) + path.substr(slash);
    return path;
}

bool namesNothing(const std::string& path) {
    struct stat st {};
    // Other errors, such as a folder that may not be searched, give false: the file might exist.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

} // namespace commandline
