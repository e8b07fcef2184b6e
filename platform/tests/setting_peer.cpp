// A peer of the settings-store tests: a second program on the same board
// root that runs store operations in the order given and prints the results.
//   attach OWNER TAG     SettingSetDebeg(OWNER, "TALO_FHD", TAG)
//   load CARD            prints "load=<result>"
//   backup               prints "backup=<result>"
//   set ID VALUE         prints "set ID=<result>"
//   get ID               prints "get ID=<value>"
//   update               SetSettingUpdate
//   save CARD            prints "save=<result>"
//   wifi PASSPHRASE      prints "wifi=<result>"
//   api PASSWORD         prints "api=<result>"
//   check PASSWORD       prints "check=<result>"
//   churn                saves every setting at its lowest, then at its
//                        highest value, over and over; prints "saved N"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setting.h"

namespace {

void SetAll(bool highest) {
#define BB_SET_ALL(id, name, def, lo, hi) SaveSettingValue(id, highest ? (hi) : (lo));
    BB_SETTING_TABLE(BB_SET_ALL)
#undef BB_SET_ALL
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string op = argv[i];
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        if (op == "attach") {
            SettingSetDebeg(atoi(arg(1)), "TALO_FHD", arg(2));
            i += 2;
        } else if (op == "load") {
            printf("load=%d\n", SettingLoad(atoi(arg(1))));
            i += 1;
        } else if (op == "backup") {
            printf("backup=%d\n", SettingBackupLoad());
        } else if (op == "set") {
            printf("set %s=%d\n", arg(1), SaveSettingValue(atoi(arg(1)), atoi(arg(2))));
            i += 2;
        } else if (op == "get") {
            printf("get %s=%d\n", arg(1), GetSettingValue(atoi(arg(1))));
            i += 1;
        } else if (op == "update") {
            SetSettingUpdate();
        } else if (op == "save") {
            printf("save=%d\n", SettingSave(atoi(arg(1))));
            i += 1;
        } else if (op == "wifi") {
            printf("wifi=%d\n", SettingSetWifiPassword(arg(1)));
            i += 1;
        } else if (op == "api") {
            printf("api=%d\n", SettingSetApiPassword(arg(1)));
            i += 1;
        } else if (op == "check") {
            printf("check=%d\n", SettingCheckApiPassword(arg(1)));
            i += 1;
        } else if (op == "churn") {
            for (long n = 1;; ++n) {
                SetAll(n % 2 == 0);
                if (SettingSave(1) != 1) return 1;
                printf("saved %ld\n", n);
            }
        } else {
            fprintf(stderr, "unknown operation %s\n", op.c_str());
            return 2;
        }
    }
    return 0;
}
