// Prints the text a recovery copy holds, as the next start would recover it, without
// claiming the copy: for the window tests, which watch the copies of a running program.
//
//   recovery_text COPY    exit status 0, or 1 when the copy cannot be read

#include "files/RecoveryCopy.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 1;
    std::optional<torvane::FoundRecoveryCopy> copy = torvane::FoundRecoveryCopy::inspect(argv[1]);
    if (!copy)
        return 1;
    try {
        copy->readText(
            [](const char* data, std::size_t size) { std::fwrite(data, 1, size, stdout); });
    } catch (...) {
        return 1;
    }
    return 0;
}
