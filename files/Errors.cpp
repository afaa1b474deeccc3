#include "files/Errors.h"

#include <cstring>

namespace torvane {

std::string systemReason(int errnum) {
    if (errnum == 0)
        return {};
    char buf[256];
    // The GNU form returns the text, which need not be in `buf`.
    return std::string(": ") + ::strerror_r(errnum, buf, sizeof buf);
}

} // namespace torvane
