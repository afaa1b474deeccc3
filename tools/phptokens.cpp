// phptokens: prints the tokens of a PHP file (argument) or of standard input as the editor's
// highlighter cuts them, one "LINE START LENGTH KIND" per token and "LINE state S" per line.
#include "PhpTokenDump.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: phptokens [FILE]\n";
        return 2;
    }
    std::string text;
    if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "phptokens: cannot open " << argv[1] << '\n';
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::cerr << "phptokens: cannot read " << argv[1] << '\n';
            return 1;
        }
    } else {
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        text = std::move(buffer).str();
    }
    std::cout << phpdump::dump(phpdump::scanText(text));
    std::cout.flush();
    return std::cout ? 0 : 1;
}
