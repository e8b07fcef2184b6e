#include "AlsaMixer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "BoardPath.h"
#include "BoardRunner.h"

namespace {

std::recursive_mutex gMutex;
snd_mixer_t* gHandle = nullptr;

// The control-id table of the amixer command.
const char* const AmixerControlNames[] = {"IN", "IN", "OUT"};

struct MicStep {
    const char* name;
    bool isSwitch;
    long onValue;  // capture volume at a level above 0 (-1: p x 8 / 100)
    bool pause;    // 10 ms after the set
    bool gain;     // a failed non-zero set is result 8, not 7
};

// The capture chain in the order the codec wants it set.
constexpr MicStep kMicChain[] = {
    {"LADC input Mixer LINEINL", true, 1, false, false},     {"ADC volume", false, 160, true, false},
    {"ADC input gain control", false, 10, false, true},      {"AIF1 ADC timeslot 0 volume", false, 160, true, false},
    {"AIF1 AD0L Mixer ADCL", true, 1, false, false},         {"LADC input Mixer MIC1 boost", true, 1, false, false},
    {"MIC1 boost AMP gain control", false, -1, false, true},
};

// On a host the "default" device is the board root's codec: the host's own
// configuration with the root's /etc/asound.conf laid over it.
// Without a root, or without the root's configuration, a host has no codec:
// the host's own sound card is never touched.
//
// The mixer needs ALSA's global configuration only while it attaches: the
// tree is freed once taken (read again if the mixer is opened again).
int Attach(snd_mixer_t* handle) {
    if (!BoardIsHost()) {
        const int err = snd_mixer_attach(handle, "default");
        snd_config_update_free_global();
        return err;
    }
    const std::string path = BoardPath("/etc/asound.conf");
    if (BoardRoot().empty() || access(path.c_str(), R_OK) != 0) return -ENODEV;
    int err = snd_config_update();
    if (err < 0) return err;
    snd_config_t* conf = nullptr;
    err = snd_config_copy(&conf, snd_config);
    snd_config_update_free_global();
    if (err < 0) return err;
    snd_input_t* in = nullptr;
    if ((err = snd_input_stdio_open(&in, path.c_str(), "r")) < 0) {
        snd_config_delete(conf);
        return err;
    }
    err = snd_config_load(conf, in);
    snd_input_close(in);
    if (err < 0) {
        snd_config_delete(conf);
        return err;
    }
    snd_ctl_t* ctl = nullptr;
    err = snd_ctl_open_lconf(&ctl, "default", 0, conf);
    snd_config_delete(conf);
    if (err < 0) return err;
    snd_hctl_t* hctl = nullptr;
    if ((err = snd_hctl_open_ctl(&hctl, ctl)) < 0) {
        snd_ctl_close(ctl);
        return err;
    }
    // The mixer owns the control from here on and closes it with itself.
    if ((err = snd_mixer_attach_hctl(handle, hctl)) < 0) return err;
    return 0;
}

snd_mixer_elem_t* Find(const char* name) {
    snd_mixer_selem_id_t* sid = nullptr;
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, name);
    return snd_mixer_find_selem(gHandle, sid);
}

int Fail(int code) {
    AlsaMixerClose();
    return code;
}

int SetSpeaker(int level) {
    constexpr const char* kName = "lineout volume";
    snd_mixer_elem_t* e = Find(kName);
    if (e == nullptr) {
        printf("[ALSA SPK] selem id find failed.........\n");
        return Fail(6);
    }
    long min = 0, max = 0;
    if (snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0) {
        printf("[ALSA SPK] %s set error........\n", kName);
        return Fail(7);
    }
    // The range's minimum is not used: level 0 is 0.
    if (snd_mixer_selem_set_playback_volume_all(e, max * level / 100) < 0) {
        printf("[ALSA SPK] %s set error........\n", kName);
        return Fail(8);
    }
    return 0;
}

int SetMic(int level) {
    for (const MicStep& s : kMicChain) {
        snd_mixer_elem_t* e = Find(s.name);
        if (e == nullptr) {
            printf("[ALSA MIC] selem id find failed.........\n");
            return Fail(6);
        }
        int err;
        if (s.isSwitch) {
            err = snd_mixer_selem_has_playback_switch(e) ? snd_mixer_selem_set_playback_switch_all(e, level != 0) : -1;
        } else {
            const long v = level == 0 ? 0 : (s.onValue >= 0 ? s.onValue : static_cast<long>(level) * 8 / 100);
            err = snd_mixer_selem_set_capture_volume_all(e, v);
        }
        if (err < 0) {
            printf("[ALSA MIC] %s set error........\n", s.name);
            return Fail(s.gain && level != 0 ? 8 : 7);
        }
        if (s.pause && level != 0) usleep(10 * 1000);
    }
    return 0;
}

}  // namespace

int AlsaMixerOpen() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (snd_mixer_open(&gHandle, 0) < 0) {
        gHandle = nullptr;
        return 2;
    }
    if (Attach(gHandle) < 0) return Fail(3);
    if (snd_mixer_selem_register(gHandle, nullptr, nullptr) < 0) return Fail(4);
    if (snd_mixer_load(gHandle) < 0) return Fail(5);
    return 0;
}

void AlsaMixerClose() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    printf("\33[1;37;44m[ALSA] snd_mixer close !!!!\33[1;37;40m\n");
    if (gHandle != nullptr) snd_mixer_close(gHandle);
    gHandle = nullptr;
}

int AlsaMixerVolume(int type, int level) {
    if (type != ALSA_MIXER_MIC && type != ALSA_MIXER_SPEAKER) return 1;
    return AlsaMixerSetLevel(type, level);
}

int AlsaMixerSetLevel(int type, int level) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gHandle == nullptr) {
        const int rc = AlsaMixerOpen();
        if (rc != 0) return rc;
    }
    return type != ALSA_MIXER_MIC ? SetSpeaker(level) : SetMic(level);
}

int AlsaMixerSwitch(int direction, const char* name, int on) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gHandle == nullptr) {
        const int rc = AlsaMixerOpen();
        if (rc != 0) return rc;
    }
    snd_mixer_elem_t* e = Find(name);
    if (e == nullptr) return Fail(6);
    const bool has = direction != 0 ? snd_mixer_selem_has_playback_switch(e) : snd_mixer_selem_has_capture_switch(e);
    if (!has) return Fail(7);
    const int err = direction != 0 ? snd_mixer_selem_set_playback_switch_all(e, on != 0)
                                   : snd_mixer_selem_set_capture_switch_all(e, on != 0);
    return err < 0 ? Fail(8) : 0;
}

int AlsaMixerLineSwitch(snd_mixer_t* handle, int on) {
    if (handle == nullptr) return 1;
    return AlsaMixerSwitch(2, "Line", on);
}

int AmixerCommand(int id, long value) {
    if (id < 0 || id > 2) return 0;
    char cmd[64];
    snprintf(cmd, sizeof cmd, "amixer %s %ld", AmixerControlNames[id], value);
    printf("\33[31m%s\33[0m\n", cmd);
    BoardShell(cmd);
    return 0;
}

snd_mixer_t* AlsaMixerHandle() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gHandle;
}
