#pragma once
// The process's memory as the kernel counts it, for the benchmarks' memory counters.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:", "VmSize:"); 0 if absent.
inline long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

// The peak of the resident memory (VmHWM) starts again from what is resident now.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
