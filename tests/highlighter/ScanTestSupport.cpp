#include "ScanTestSupport.h"

#include <memory>

namespace hltest {

LineScan scanFrom(std::string_view line, std::intptr_t state) {
    // Exactly sized, so that a read past the zero byte is a heap overflow under ASan.
    auto buffer = std::make_unique<char[]>(line.size() + 1);
    line.copy(buffer.get(), line.size());
    buffer[line.size()] = 0;

    TSynPHPSyn highlighter;
    highlighter.SetLineState(state);
    LineScan result;
    result.raw =
        phpdump::scanLine(highlighter, buffer.get(), static_cast<std::int32_t>(line.size()), 0);
    for (std::size_t i = 0; i + 1 < result.raw.tokens.size(); ++i) {
        const phpdump::Token& t = result.raw.tokens[i];
        result.tokens.emplace_back(t.kind, std::string(line.substr(t.start, t.length)));
    }
    return result;
}

std::string render(const std::vector<KindText>& tokens) {
    std::string out;
    for (const auto& [kind, text] : tokens) {
        if (!out.empty())
            out += ", ";
        out += phpTokenKindName(kind);
        out += " `";
        for (unsigned char c : text) {
            if (c >= 32 && c < 127) {
                out += static_cast<char>(c);
            } else {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out += '`';
    }
    return out;
}

std::string invariantViolation(const phpdump::ScannedLine& line, std::int32_t length) {
    std::int32_t expectedStart = 0;
    for (std::size_t i = 0; i < line.tokens.size(); ++i) {
        const phpdump::Token& t = line.tokens[i];
        const std::string where = "token " + std::to_string(i) + " at " + std::to_string(t.start);
        if (t.start != expectedStart)
            return where + ": expected start " + std::to_string(expectedStart);
        if (t.length < 0 || t.start + t.length > length)
            return where + ": length " + std::to_string(t.length) + " leaves the line";
        expectedStart = t.start + t.length;
    }
    if (line.tokens.empty())
        return "no tokens";
    const phpdump::Token& last = line.tokens.back();
    if (last.kind != PhpTokenKind::Null || last.start != length || last.length != 0)
        return "last token is not an empty Null at the line length";
    if (line.state < 0 || line.state > 3)
        return "state " + std::to_string(line.state) + " at the line end";
    return {};
}

} // namespace hltest
