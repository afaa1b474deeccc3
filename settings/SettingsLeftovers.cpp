#include "settings/SettingsLeftovers.h"

#include "files/FileHelpers.h"

#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {
namespace {

// When this process started, in seconds of the real-time clock; nothing when it cannot
// be told. The system gives the start in clock ticks since boot; counted in boot time,
// which runs on through a suspend, the result is never later than the start.
std::optional<double> processStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the program's name, which may hold blanks and parentheses: the
    // start is the 22nd field of all, the 20th after the name.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    struct timespec real {
    }, boot{};
    if (!fields || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_REALTIME, &real) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return std::nullopt;
    const double ticks = std::stod(field);
    auto seconds = [](const struct timespec& t) { return double(t.tv_sec) + t.tv_nsec / 1e9; };
    return seconds(real) - (seconds(boot) - ticks / double(ticksPerSecond));
}

} // namespace

void removeLeftovers(const std::string& settingsFile) {
    const std::string pattern = torvane::files::hiddenPattern(settingsFile, ".");
    const std::string folder = torvane::files::folderOf(pattern);
    const std::string stem = torvane::files::nameOf(pattern);
    const std::string_view before = std::string_view(stem).substr(0, stem.size() - 6);
    std::optional<double> start;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != stem.size() || !name.starts_with(before))
            continue;
        bool random = true;
        for (char c : name.substr(before.size()))
            random = random && std::isalnum(static_cast<unsigned char>(c));
        if (!random)
            continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_nlink != 1)
            continue;
        if (!start && !(start = processStart()))
            break;
        const double written = double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
        if (written + 1.0 <= *start)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

} // namespace settings
