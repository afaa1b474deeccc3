// Scanning resumed inside a line: the editor restyles a long line from a token's end near an
// edit (StartLineAt, in the state read there) and trusts the tokens before it while no byte
// from the scan's reach on changed. On every line of the golden samples, with LF and CR LF
// line ends, and on lines built to look far ahead, a resumed scan must give the tokens of the
// whole line, and a line cut at the reach the tokens before it.
#include "PhpTokenDump.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every line of `text` in the state the lines above leave.
void expectResumable(const std::string& text, const std::string& what) {
    std::intptr_t state = 0;
    std::int32_t index = 0;
    for (std::string_view line : phpdump::splitLines(text)) {
        EXPECT_EQ(hltest::resumeMismatch(line, state), "")
            << what << " line " << index << ": "
            << hltest::render({{PhpTokenKind::String, std::string(line)}});
        state = hltest::scanFrom(line, state).raw.state;
        ++index;
    }
}

TEST(PhpResume, GoldenSamplesResumeAtEveryTokenEnd) {
    int samples = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(TORVANE_GOLDEN_DIR)) {
        if (entry.path().extension() != ".php")
            continue;
        ++samples;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        expectResumable(text, entry.path().filename().string());
        expectResumable(crlf, entry.path().filename().string() + " (CR LF)");
    }
    EXPECT_GT(samples, 0);
}

TEST(PhpResume, LinesThatLookFarAheadResumeAndCutExactly) {
    const struct Case {
        const char* what;
        std::string line;
        std::intptr_t state;
    } cases[] = {
        {"an embedded variable's accessors run over many tokens",
         "$a = \"x $b[c][d][e]->f->g['h'] y $i[j k\" . 'l';", 0},
        {"an accessor's quoted key runs past the closing quote",
         "$s = \"$a['k\"; $t = 'u' . \"$v['w']\";", 0},
        {"an unfinished accessor chain at the line's end", "echo \"$a->b->c[d[e[f", 0},
        {"braced variables", "\"{$a['b']} ${c} {$d->e} \\{$f} {\\$g}\" . \"{$h", 0},
        {"numbers before two dots and a dot", "$r = 1..5; $s = 2.; $t = 3...4; 0x1F.5", 0},
        {"escaped quotes and backslash runs", "'a\\'b\\\\' . \"c\\\"d\\\\\\\"e\\\\\" . '\\\\\\\\'",
         0},
        {"a comment opened and closed on the line", "$a /* b * / c */ = 1; /* d", 0},
        {"a string going on from the line above", "still \" . $x; 'open", 2},
        {"a comment going on from the line above", "more */ $y = '*/';", 3},
        {"a variable the line above left half-read", "$z->q inside\" $w;", 4},
        {"symbols that join", "$a <<= 1; $b <=> $c; $d ?" "?= $e; $f->g; $h::i; <?php ?>", 0},
        {"bytes of every kind", std::string("\x01\x7f\xff\xc3\xa9@`\\#x\n", 11), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hltest::resumeMismatch(c.line, c.state), "") << c.what;
}

} // namespace
