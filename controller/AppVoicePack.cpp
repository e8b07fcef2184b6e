/*
 * Maps prompt ids to wave files and replaces the installed voice pack with an archive uploaded to
 * the card. The paths are built once into a constant table, and a lookup picks the built-in or the
 * pack column. An update first clears the card root of other pack archives, then checks the one
 * left, unpacks it beside the installed pack and swaps the directories by renaming. The installed
 * pack is therefore not touched until a complete replacement exists. Prompt 125 or 126 tells the
 * user the outcome.
 */
#include "AppVoicePack.h"

#include <dirent.h>
#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppDebug.h"
#include "AppPlay.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "VoicePackArchive.h"
#include "setting.h"

namespace {

constexpr int kPromptCount = 128;
constexpr const char* kCard = "/mnt/mmc";
constexpr const char* kPack = "/mnt/blackbox/other";
// The staging and old directories sit next to the pack because rename and exchange work only
// within one file system.
constexpr const char* kPackStaging = "/mnt/blackbox/other.new";
constexpr const char* kPackOld = "/mnt/blackbox/other.old";
// The + repeats only the e, and there is no anchor at the start. With the case ignored,
// voice_eng.tar and my_VOICEE_KOR.TAR match, while voice_en.tar and voice_eng.tar.gz do not.
constexpr const char* kPattern = "voice+_[a-z]{1}[a-z]{1}[a-z]{1}\\.[t]{1}[a]{1}[r]{1}$";
constexpr const char* kDefaultVersion = "2025.1.1";

// Indexed by id: the table's rows run from 0 without a gap; 127 has no file.
const char* const kStems[kPromptCount] = {
#define X(id, stem) stem,
#include "VoicePrompts.def"
#undef X
};
// The prompt list is expanded a second time for its ids alone, because kStems takes its rows by
// position and drops the id.
constexpr int kRowIds[] = {
#define X(id, stem) id,
#include "VoicePrompts.def"
#undef X
};
// If row 5 were removed, kRowIds[5] would be 6 and the build would stop, instead of each later
// prompt playing its neighbour's file.
constexpr bool RowsInOrder() {
    for (int i = 0; i < static_cast<int>(sizeof kRowIds / sizeof kRowIds[0]); ++i) {
        if (kRowIds[i] != i) return false;
    }
    return true;
}
static_assert(RowsInOrder(), "the prompt table's rows are ids 0, 1, 2, ... in order");

struct Tables {
    std::string path[2][kPromptCount];  // [0] voice pack, [1] built-in
    Tables() {
        for (int id = 0; id < kPromptCount; ++id) {
            // Ids past the last row have a null stem, which must not reach the string
            // concatenation. Their paths stay empty, and empty means no file.
            if (kStems[id] == nullptr) continue;
            // For a stem x, id 103 gives /mnt/blackbox/other/wav/x.wav in the pack, while id 104
            // gives /mnt/blackbox/other/upgrade/x.wav.
            const bool upgrade = id >= 104 && id <= 109;
            path[1][id] =
                std::string(upgrade ? "/mnt/blackbox/upgrade/eng/" : "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/") +
                kStems[id] + ".wav";
            path[0][id] = std::string(upgrade ? "/mnt/blackbox/other/upgrade/" : "/mnt/blackbox/other/wav/") +
                          kStems[id] + ".wav";
        }
        // The five effect sounds come only with a voice pack.
        for (int id = 119; id <= 123; ++id) path[1][id].clear();
    }
};

const Tables& PromptTables() {
    // Built at the first call, which C++ guards against concurrent callers, and constant
    // afterwards. So the audio thread can look up paths without a lock, and the returned pointers
    // stay valid.
    static const Tables t;
    return t;
}

// Matched as the upgrade file's pattern is: extended, case-insensitive.
bool PatternMatch(const char* name) {
    regex_t re;
    if (regcomp(&re, kPattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        APP_LOG(-1, "PatternMatch regular expresstion fail  - %s\n", name);
        return false;
    }
    const bool match = regexec(&re, name, 0, nullptr, 0) == 0;
    regfree(&re);
    APP_LOG(4, match ? "PatternMatch success  - %s\n" : "PatternMatch not match  - %s\n", name);
    return match;
}

// The text in why is used as the format, so it must be a fixed string with at most one %s, which
// takes uploaded. The result 1 is the caller's own return value.
int Fail126(const char* why, const char* uploaded) {
    APP_LOG(-1, why, uploaded);
    AppPlayVoice(126, 0);
    return 1;
}

bool IsDir(const char* boardPath) {
    struct stat st {};
    return BoardLstat(boardPath, &st) == 0 && S_ISDIR(st.st_mode);
}

// rm -rf as its own program, never through a shell: it removes links, not
// what they point at.
void RemoveTree(const char* boardPath) {
    struct stat st {};
    if (BoardLstat(boardPath, &st) == 0) BoardRun({"rm", "-rf", boardPath});
}

// The unpacked pack takes the installed one's place in one step where the
// file system can exchange names, else by two renames.
bool SwapIn() {
    const std::string pack = BoardPath(kPack), staging = BoardPath(kPackStaging), old = BoardPath(kPackOld);
    RemoveTree(kPackOld);
    if (IsDir(kPack)) {
        if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, pack.c_str(), RENAME_EXCHANGE) == 0) {
            // The old pack now sits at the staging name and goes with it.
            RemoveTree(kPackStaging);
            return true;
        }
        // If this rename fails nothing has moved yet. Once it succeeds there is no pack under its
        // name until the next rename.
        if (rename(pack.c_str(), old.c_str()) != 0) return false;
    }
    if (rename(staging.c_str(), pack.c_str()) != 0) {
        // Puts the old pack back. With no pack installed before, the old name does not exist and
        // this call simply fails.
        rename(old.c_str(), pack.c_str());
        return false;
    }
    return true;
}

// Unpacks a checked archive beside the installed pack and swaps it in when
// it is complete. False leaves the installed pack as it was.
bool Install(const char* archive) {
    std::string why;
    if (!VoicePackArchiveCheck(archive, &why)) {
        APP_LOG(-1, "[AppVoicePackUpdate] voice pack refused: %s\n", why.c_str());
        return false;
    }
    // Files left from an interrupted update would otherwise mix with the new pack.
    RemoveTree(kPackStaging);
    if (BoardRun({"mkdir", "-p", kPackStaging}) != 0) return false;
    // The two options keep tar, when run as root, from restoring the owners and exact modes
    // recorded in the archive.
    const int rc = BoardRun({"tar", "-xvf", archive, "-C", kPackStaging, "--no-same-owner", "--no-same-permissions"});
    const bool complete = rc == 0 && IsDir((std::string(kPackStaging) + "/wav").c_str());
    if (!complete || !SwapIn()) {
        APP_LOG(-1, "[AppVoicePackUpdate] voice pack not installed (tar:%d)\n", rc);
        RemoveTree(kPackStaging);
        return false;
    }
    RemoveTree(kPackOld);
    // Synced here, before AppVoicePackUpdate deletes the archive from the card.
    BoardSync(kPack);
    return true;
}

}  // namespace

const char* AppWavPathOf(int builtIn, int id) {
    if (id < 0 || id >= kPromptCount) return nullptr;
    const std::string& p = PromptTables().path[builtIn == 1 ? 1 : 0][id];
    return p.empty() ? nullptr : p.c_str();
}

const char* AppGetWavPath(int id) { return AppWavPathOf(GetLanguageTypeValue() == 1 ? 1 : 0, id); }

int AppVoickPackFind(char* name, size_t size, const char* uploaded) {
    if (BoardAccess(kCard, F_OK) != 0) {
        APP_LOG(-1, "[AppVoickPackFind] folder  - %s is not exist.\n", kCard);
        return 0;
    }
    APP_LOG(0, "[AppVoickPackFind] download file:%s\n", uploaded != nullptr ? uploaded : "");
    DIR* d = BoardOpendir(kCard);
    if (d == nullptr) {
        APP_LOG(-1, "[AppVoickPackFind] folder open error - %s\n", kCard);
        return 0;
    }
    int count = 0;
    while (dirent* e = readdir(d)) {
        const std::string full = std::string(kCard) + "/" + e->d_name;
        struct stat st {};
        if (e->d_name[0] == '.' || (BoardLstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            APP_LOG(3, "[AppVoickPackFind] %s/%s subfolder skip\n", kCard, e->d_name);
            continue;
        }
        if (!PatternMatch(e->d_name)) continue;
        // The comparison is on the full text, so uploaded must be spelled /mnt/mmc/voice_eng.tar.
        // A bare voice_eng.tar equals nothing, and the file is then deleted like the others.
        if (uploaded == nullptr || full != uploaded) {
            APP_LOG(-1, "[AppVoickPackFind] Remove file:%s\n", full.c_str());
            BoardUnlink(full.c_str());
            continue;
        }
        APP_LOG(0, "[AppVoickPackFind] find file:%s\n", full.c_str());
        if (name != nullptr && size > 0) {
            memset(name, 0, size);
            snprintf(name, size, "%s", e->d_name);
        }
        ++count;
    }
    closedir(d);
    BoardSync(kCard);
    APP_LOG(0, "[AppVoickPackFind] found new db:%s/%s, cnt:%d\n", kCard, name != nullptr ? name : "", count);
    return count;
}

int AppVoicePackUpdate(const char* uploaded) {
    DIR* d = BoardOpendir(kCard);
    if (d == nullptr) return Fail126("[AppVoicePackUpdate 1] No New voice pack Found(%s)\n", uploaded);
    closedir(d);
    char name[256] = {};
    if (AppVoickPackFind(name, sizeof name, uploaded) != 1) {
        return Fail126(
            "[AppVoicePackUpdate] There are too many new voice pack files or there is not voice pack file.\n",
            uploaded);
    }
    const std::string archive = std::string(kCard) + "/" + name;
    if (BoardAccess(archive.c_str(), F_OK) == 0) {
        const bool ok = Install(archive.c_str());
        // The archive is used up either way.
        BoardUnlink(archive.c_str());
        BoardSync(kCard);
        if (!ok) {
            // Install has already logged the cause, so only the prompt is left to do.
            AppPlayVoice(126, 0);
            return 1;
        }
    }
    AppPlayVoice(125, 0);
    return 0;
}

void AppGetVoicePackVersion(char* dst, int language) {
    const char* file =
        language == 0 ? "/mnt/blackbox/res/ardeno_wifi_no_lcd/version.txt" : "/mnt/blackbox/other/version.txt";
    bool found = false;
    if (BoardAccess(file, F_OK) != 0) {
        APP_LOG(-1, "[AppGetVoicePackVersion] file  - %s is not exist.\n", file);
    } else {
        const int fd = BoardOpen(file, O_RDWR);
        if (fd < 0) {
            APP_LOG(-1, "[AppGetVoicePackVersion] file open error - %s. \n", file);
        } else {
            char buf[16] = {};
            const ssize_t n = read(fd, buf, sizeof buf);
            close(fd);
            memset(dst, 0, 16);
            // A file of 20 bytes gives 16 in buf, of which 15 are copied, so the last byte of dst
            // stays zero and ends the string.
            if (n > 0) memcpy(dst, buf, static_cast<size_t>(n > 15 ? 15 : n));
            found = true;
        }
    }
    if (!found) snprintf(dst, 16, "%s", kDefaultVersion);
    APP_LOG(-1, "[AppGetVoicePackVersion] language version : %s \n", dst);
}
