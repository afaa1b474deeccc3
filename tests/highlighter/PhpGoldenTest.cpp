// Golden token streams of the PHP samples under golden/: NAME.php is scanned and compared
// with NAME.tokens (the phptokens format). Each sample is scanned three ways that must agree:
// the whole file in one pass, line by line with a fresh highlighter per line that starts from
// the state stored for the line above, and with CR LF line ends.
//
// To regenerate the expected files after a deliberate change, run the test with
// TORVANE_REGENERATE_GOLDEN=1 and review the diff line by line.
#include "PhpTokenDump.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Line by line: every line in its own exactly sized buffer and scanned by a new highlighter.
std::string dumpLineByLine(const std::string& text) {
    std::string out;
    std::intptr_t state = 0;
    std::int32_t index = 0;
    for (std::string_view line : phpdump::splitLines(text)) {
        hltest::LineScan scan = hltest::scanFrom(line, state);
        EXPECT_EQ(hltest::invariantViolation(scan.raw, static_cast<std::int32_t>(line.size())), "")
            << "line " << index;
        phpdump::appendDump(out, index++, scan.raw);
        state = scan.raw.state;
    }
    return out;
}

TEST(PhpGolden, SamplesScanAsRecorded) {
    const fs::path dir = TORVANE_GOLDEN_DIR;
    const bool regenerate = std::getenv("TORVANE_REGENERATE_GOLDEN") != nullptr;
    int samples = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".php")
            continue;
        ++samples;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = readFile(entry.path());
        const std::string onePass = phpdump::dump(phpdump::scanText(text));
        fs::path expectedPath = entry.path();
        expectedPath.replace_extension(".tokens");
        if (regenerate) {
            std::ofstream(expectedPath, std::ios::binary) << onePass;
            continue;
        }
        const std::string expected = readFile(expectedPath);
        EXPECT_EQ(onePass, expected);
        EXPECT_EQ(dumpLineByLine(text), expected);
        EXPECT_EQ(phpdump::dump(phpdump::scanText(withCrLf(text))), expected);
    }
    EXPECT_GT(samples, 0) << "no samples in " << dir;
}

} // namespace
