// The command line `torvane [FILE]`: what each form of arguments makes of the start.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Outcome = commandline::Arguments::Outcome;

TEST(CommandLine, ArgumentsGiveTheStartTheyName) {
    struct Case {
        std::vector<std::string> arguments;
        Outcome outcome;
        std::string file; // for Run
    } cases[] = {
        {{}, Outcome::Run, ""},
        {{"page.php"}, Outcome::Run, "page.php"},
        {{"-"}, Outcome::Run, "-"},
        // "--" ends the options: what follows is a file, whatever it starts with.
        {{"--", "-x.php"}, Outcome::Run, "-x.php"},
        {{"--", "--version"}, Outcome::Run, "--version"},
        {{"--", "--"}, Outcome::Run, "--"},
        {{"-h"}, Outcome::Help, ""},
        {{"page.php", "--help"}, Outcome::Help, ""},
        {{"--version"}, Outcome::Version, ""},
        {{"-x.php"}, Outcome::Usage, ""},
        {{"--bogus", "--help"}, Outcome::Usage, ""},
        {{"a.php", "b.php"}, Outcome::Usage, ""},
        {{"--", "a.php", "b.php"}, Outcome::Usage, ""},
        {{""}, Outcome::Usage, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " '" + a + "'";
        SCOPED_TRACE("torvane" + shown);
        const commandline::Arguments parsed = commandline::parse(c.arguments);
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.error.empty(), c.outcome != Outcome::Usage) << parsed.error;
    }
}

} // namespace
