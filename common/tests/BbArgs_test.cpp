/*
 * Pins two argument helpers: BbArgInt, which turns a whole decimal text into an int, and
 * BbArgCheck, which judges a command line against a set of rules. Table rows give an input with
 * its expected result, and for BbArgCheck the text on stderr is captured and compared too. Return
 * code 0 goes with silence, 2 with a message followed by the usage line.
 */
#include "BbArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BbArgs, ANumberIsAWholeDecimalInt) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    for (const Case& c : {Case{"0", true, 0}, Case{"-4", true, -4}, Case{"+3", true, 3}, Case{"2147483647", true, 2147483647},
                          Case{"-2147483648", true, -2147483647 - 1}, Case{"2147483648", false, 0}, Case{"", false, 0},
                          Case{"-", false, 0}, Case{"12a", false, 0}, Case{"fast", false, 0}, Case{" 1", false, 0},
                          Case{"0x10", false, 0}, Case{"1.5", false, 0}}) {
        int v = 0;
        EXPECT_EQ(BbArgInt(c.text, &v), c.ok) << c.text;
        // The value is compared on success alone, so nothing is fixed about v after a refusal.
        // 2147483647 is taken, and one more is refused rather than wrapped.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(BbArgs, TheCheckRefusesWhatTheProgramDoesNotTakeAndLeavesItsParseAlone) {
    const BbArgRules rules = {"prog", "hs:n:", "n", "prog [-h] [-s WORD] [-n N]", true};
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* said;
    };
    // The -3 after -n is read as its value, not as an option; after -- even -h is a plain argument
    // and so refused.
    for (const Case& c : {Case{{}, 0, ""}, Case{{"-s", "PLAY", "-n", "-3"}, 0, ""}, Case{{"-h"}, 0, ""},
                          Case{{"--help"}, 0, ""}, Case{{"-x"}, 2, "prog: unknown option -x\n"},
                          Case{{"--verbose"}, 2, "prog: unknown option --verbose\n"},
                          Case{{"-s"}, 2, "prog: option -s needs a value\n"},
                          Case{{"-n", "ten"}, 2, "prog: option -n takes a number, not 'ten'\n"},
                          Case{{"file"}, 2, "prog: unexpected argument 'file'\n"},
                          Case{{"--", "-h"}, 2, "prog: unexpected argument '-h'\n"}}) {
        std::vector<std::string> words = {"prog"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        // Saved before the call because getopt-style parsing may permute argv, and the program's
        // own parse needs the original order.
        const std::vector<char*> before = argv;
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(BbArgCheck(rules, static_cast<int>(words.size()), argv.data()), c.rc) << words.size();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.rc == 0) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, std::string(c.said) + "usage: prog [-h] [-s WORD] [-n N]\n");
        }
        EXPECT_EQ(std::vector<char*>(argv.begin(), argv.end() - 1), before) << "the arguments were moved";
    }
    // With the last rule false, --help is refused with a message of its own instead of returning
    // 0.
    const BbArgRules noHelp = {"tool", "f:", "", "tool [-f FILE]", false};
    std::string help = "--help";
    char* argv[] = {const_cast<char*>("tool"), help.data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(BbArgCheck(noHelp, 2, argv), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tool: takes no option --help\nusage: tool [-f FILE]\n");
}
