// SkimLine against the tokens: from every state, the state it finds at a line's end is the
// one the full scan leaves, on lines built to trap it (escapes, embedded variables and their
// accessors, comment marks inside strings and strings inside comments, zero bytes) and on
// random lines of the bytes that matter.
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace std::string_literals;

namespace {

constexpr PhpScanState kStates[] = {PhpScanState::Normal, PhpScanState::SingleQuoted,
                                    PhpScanState::DoubleQuoted, PhpScanState::BlockComment,
                                    PhpScanState::StringVariable};

// The full scan's end state beside the skim's, for failure messages; empty when they agree.
std::string mismatch(const std::string& line) {
    TSynPHPSyn skimmer;
    std::string out;
    for (PhpScanState state : kStates) {
        const auto scanned = hltest::scanFrom(line, static_cast<std::intptr_t>(state)).raw.state;
        const auto skimmed = static_cast<std::intptr_t>(
            skimmer.SkimLine(line.data(), static_cast<std::int32_t>(line.size()), state));
        if (scanned != skimmed)
            out += "from state " + std::to_string(static_cast<int>(state)) + ": scanned " +
                   std::to_string(scanned) + ", skimmed " + std::to_string(skimmed) + "; ";
    }
    return out;
}

TEST(PhpSkim, LinesBuiltToTrapTheState) {
    const std::string lines[] = {
        ""s,
        "\n"s,
        "<?php echo 'a'; // it's \"fine\"\n"s,
        "$a = 'it\\'s'; # don't\n"s,
        "$b = \"say \\\"hi\\\" /* not */\";\n"s,
        "/* a 'quoted' \"word\" */ $c = '/*';\n"s,
        "/*/ still open\n"s,
        "*/ closed */ 'open\n"s,
        "\"{$a['x\"y']} still in\n"s,
        "\"$a['x\"y'] still in\n"s,
        "\"$a['x\"y' closed\" open '\n"s,
        "\"$a[0][b]->c\" '\n"s,
        "\"${name}\" /*\n"s,
        "\"{$a{\"}\"}\" \"\n"s,
        "\"{$unclosed \" still in\n"s,
        "\"\\{$x\" /*\n"s,
        "\"\\\\{$x\" '\n"s,
        "\"\\$x\" #\n"s,
        "'\\\\' \"\n"s,
        "# comment\0 'after a zero byte\n"s,
        "// comment\0 \"after a zero byte\n"s,
        "'zero\0' 'bytes\n"s,
        "/* zero *\0/ still open\n"s,
        "x*/* open\n"s,
        "1/2 /= 3 // c\n"s,
        "\"text\r\" '\n"s,
        "\"$\0x\" '\n"s,
        "\"{\0$x\" '\n"s,
        "\"$a->\" '\n"s,
        "\"$a[\" '\n"s,
    };
    for (const std::string& line : lines)
        EXPECT_EQ(mismatch(line), "") << line;
}

TEST(PhpSkim, RandomLinesOfTheBytesThatMatter) {
    const std::string alphabet = "'\"\\$#/*{}[]->_a1 \t\0\rx"s;
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        for (int n = length(random); n > 0; --n)
            line += alphabet[pick(random)];
        line += '\n';
        const std::string why = mismatch(line);
        ASSERT_EQ(why, "") << "line " << ::testing::PrintToString(line);
    }
}

} // namespace
