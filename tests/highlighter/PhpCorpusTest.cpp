// Token invariants over every line of a real PHP corpus (the folder named by TORVANE_CORPUS):
// tokens follow each other without gap or overlap and cover the line, the last is an empty
// Null at the line length, and the state at each line end is 0 to 3 and the one SkimLine
// finds; a scan resumed at a token's end gives the same tokens, and so does a line cut where
// the scan had read to. Each line sits in an exactly sized buffer followed by its zero byte,
// so a read past it shows under ASan/valgrind.
#include "PhpTokenDump.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(PhpCorpus, EveryLineKeepsTheTokenInvariants) {
    const char* folder = std::getenv("TORVANE_CORPUS");
    ASSERT_TRUE(folder != nullptr && *folder != 0) << "TORVANE_CORPUS is not set";
    ASSERT_TRUE(fs::is_directory(folder)) << folder << " is not a folder";

    std::size_t files = 0, lines = 0, bytes = 0;
    TSynPHPSyn highlighter;
    TSynPHPSyn skimmer;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".php")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        ASSERT_TRUE(in) << entry.path();
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        ++files;
        bytes += text.size();
        std::int32_t index = 0;
        std::intptr_t state = 0;
        std::intptr_t previous = 0;
        for (std::string_view line : phpdump::splitLines(text)) {
            auto buffer = std::make_unique<char[]>(line.size() + 1);
            line.copy(buffer.get(), line.size());
            buffer[line.size()] = 0;
            if (index == 0)
                highlighter.ResetLineState();
            else
                highlighter.SetLineState(state);
            const auto length = static_cast<std::int32_t>(line.size());
            phpdump::ScannedLine scan = phpdump::scanLine(highlighter, buffer.get(), length, index);
            const std::string violation = hltest::invariantViolation(scan, length);
            state = scan.state;
            ASSERT_EQ(violation, "") << entry.path() << " line " << index << ": "
                                     << hltest::render({{PhpTokenKind::String, std::string(line)}});
            // Resumed at token ends and cut where the scan had read to, as the editor
            // restyles long lines.
            ASSERT_EQ(hltest::resumeMismatch(line, index == 0 ? 0 : previous), "")
                << entry.path() << " line " << index;
            // Skimmed, as the state far ahead of the screen is found.
            ASSERT_EQ(skimmer.SkimLine(buffer.get(), length,
                                       static_cast<PhpScanState>(index == 0 ? 0 : previous)),
                      static_cast<PhpScanState>(state))
                << entry.path() << " line " << index;
            previous = state;
            ++index;
            ++lines;
        }
    }
    // A corpus that failed to unpack must not pass as an empty one.
    EXPECT_GT(files, 900u) << "PHP files in " << folder;
    std::cout << files << " files, " << lines << " lines, " << bytes << " bytes\n";
}

} // namespace
