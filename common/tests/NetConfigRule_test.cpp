/*
 * Tables for the two rules that judge a network name and a pass phrase. A rule returns nullptr
 * when it takes the text and otherwise a fixed reason, which Expect compares word for word.
 */
#include "NetConfigRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string text;
    const char* why;  // nullptr: taken
};

template <size_t N>
void Expect(const char* (*rule)(const char*), const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const char* why = rule(c.text.c_str());
        if (c.why == nullptr) {
            EXPECT_EQ(why, nullptr) << c.text;
        } else {
            EXPECT_STREQ(why, c.why) << c.text;
        }
    }
}

TEST(NetConfigRule, ANameIsOneTo32BytesOfPrintableAsciiWithoutAQuote) {
    // Length is counted in bytes: 32 are taken, 33 are not. Space, semicolon and dollar sign are
    // taken, while a double quote, a line break or a byte above 0x7e is refused; 0x7f counts as a
    // control character, 0x80 as not printable ASCII.
    const Case cases[] = {
        {"BB-AP 01", nullptr},
        {std::string(32, 'n'), nullptr},
        {"na;me $(reboot)", nullptr},
        {"x", nullptr},
        {"", "network name is empty"},
        {std::string(33, 'n'), "network name longer than 32 bytes"},
        {"Home\nAP DRIVER=/tmp/evil.ko", "network name with a control character"},
        {"Home\r", "network name with a control character"},
        {"tab\tname", "network name with a control character"},
        {"Home\x7f", "network name with a control character"},
        {"ok\x80", "network name with a character that is not printable ASCII"},
        {"Caf\xc3\xa9", "network name with a character that is not printable ASCII"},
        {"ab\"c", "network name with a double quote"},
    };
    Expect(NetNameRefusal, cases);
    EXPECT_STREQ(NetNameRefusal(nullptr), "network name is empty");
}

TEST(NetConfigRule, APassPhraseIs8To63PrintableAsciiCharacters) {
    // The length edges are 7 against 8 and 63 against 64. Unlike a name, a pass phrase may hold
    // double quotes, and control and non-ASCII bytes share one reason.
    const Case cases[] = {
        {"exactly8", nullptr},
        {std::string(63, 'p'), nullptr},
        {"a \"quoted\" pass", nullptr},
        {"seven77", "pass phrase not 8 to 63 characters"},
        {"", "pass phrase not 8 to 63 characters"},
        {std::string(64, 'p'), "pass phrase not 8 to 63 characters"},
        {"goodpass\nAP DRIVER=/x.ko", "pass phrase with a character that is not printable"},
        {"good\tpass", "pass phrase with a character that is not printable"},
        {"pass\x7fword", "pass phrase with a character that is not printable"},
        {"pass\xc3\xa9word", "pass phrase with a character that is not printable"},
    };
    Expect(NetPassRefusal, cases);
}

}  // namespace
