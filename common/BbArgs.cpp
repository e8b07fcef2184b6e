/*
 * Screens a command line before the program parses it, and words the refusal when something is
 * wrong. BbArgCheck makes two passes: one over the long words, then a getopt run on a copy of the
 * argument pointers, with numeric values handed to BbArgInt. Refusals go through BbArgRefuse,
 * whose return value is the exit code. getopt's global state is shared with the caller, so the
 * check must finish before the program starts its own parse.
 */
#include "BbArgs.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool BbArgInt(const char* text, int* value) {
    if (text == nullptr || *text == '\0') return false;
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '\0') return false;
    // strtoll alone would skip leading blanks and stop at the first stray character; this loop
    // refuses " 5" and "5x".
    for (const char* d = p; *d != '\0'; ++d) {
        if (*d < '0' || *d > '9') return false;
    }
    errno = 0;
    const long long v = strtoll(text, nullptr, 10);
    // 3000000000 fits a long long but not an int, so both limits are tested before the cast.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

int BbArgRefuse(const char* program, const char* usage, const char* fmt, ...) {
    char reason[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(reason, sizeof reason, fmt, ap);
    va_end(ap);
    // Output already buffered comes out ahead of the refusal when both streams share a terminal.
    fflush(stdout);
    fprintf(stderr, "%s: %s\nusage: %s\n", program, reason, usage);
    return kBbExitUsage;
}

bool BbArgAsksHelp(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (strcmp(argv[i], "--") == 0) return false;
        if (strcmp(argv[i], "--help") == 0) return true;
    }
    return false;
}

int BbArgNone(const char* program, int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return 0;
    return BbArgRefuse(program, program, "takes no arguments (got '%s')", argv[1]);
}

int BbArgCheck(const BbArgRules& rules, int argc, char** argv) {
    // Long words first: getopt alone would read "--help" as the letters
    // h, e, l and p.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (strcmp(argv[i], "--") == 0) break;
        if (strncmp(argv[i], "--", 2) != 0) continue;
        if (strcmp(argv[i], "--help") != 0) return BbArgRefuse(rules.program, rules.usage, "unknown option %s", argv[i]);
        // An accepted --help ends the check at once; what follows it is not examined.
        if (rules.helpOption) return 0;
        return BbArgRefuse(rules.program, rules.usage, "takes no option --help");
    }
    // getopt moves the arguments it passes over: it works on a copy, and its
    // position is put back for the program's own parse.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    // The leading colon makes getopt return ':' for a missing value, which is how it is told apart
    // from an unknown letter.
    const std::string letters = std::string(":") + rules.optstring;
    const int savedErr = opterr;
    opterr = 0;
    optind = 0;  // glibc: start afresh
    int rc = 0;
    int c;
    while (rc == 0 && (c = getopt(argc, copy.data(), letters.c_str())) != -1) {
        if (c == '?') {
            rc = BbArgRefuse(rules.program, rules.usage, "unknown option -%c", optopt);
        } else if (c == ':') {
            rc = BbArgRefuse(rules.program, rules.usage, "option -%c needs a value", optopt);
        } else if (optarg != nullptr && strchr(rules.numbers, c) != nullptr) {
            int v = 0;
            if (!BbArgInt(optarg, &v)) {
                rc = BbArgRefuse(rules.program, rules.usage, "option -%c takes a number, not '%s'", c, optarg);
            }
        }
    }
    // glibc's getopt moves plain arguments behind the options, so optind now stands at the first
    // of them, if there is one.
    if (rc == 0 && optind < argc && copy[optind] != nullptr) {
        rc = BbArgRefuse(rules.program, rules.usage, "unexpected argument '%s'", copy[optind]);
    }
    opterr = savedErr;
    optind = 1;
    return rc;
}
