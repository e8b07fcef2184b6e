// The host board's audio codec as an ALSA control plugin ("bbmixer"): the
// mixer controls the codec of the board offers, under the codec's own names,
// with their values kept in one file below the board root. alsa-lib loads it
// for every program of a board root through the root's /etc/asound.conf, so
// the controller's mixer calls and a later `amixer` read see the same values.
//
// Configuration: ctl.!default { type bbmixer file "<values file>" omit "a,b" }
// where omit names controls this codec lacks (for tests of a missing control).
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Control {
    const char* name;
    bool boolean;
    long min, max;
};

// The codec's controls the controller sets: the speaker's line-out level and
// the microphone capture path.
constexpr Control kCodec[] = {
    {"lineout volume", false, 0, 63},
    {"LADC input Mixer LINEINL", true, 0, 1},
    {"ADC volume", false, 0, 255},
    {"ADC input gain control", false, 0, 15},
    {"AIF1 ADC timeslot 0 volume", false, 0, 255},
    {"AIF1 AD0L Mixer ADCL", true, 0, 1},
    {"LADC input Mixer MIC1 boost", true, 0, 1},
    {"MIC1 boost AMP gain control", false, 0, 15},
};

struct BbMixer {
    snd_ctl_ext_t ext;
    std::string file;
    std::vector<const Control*> controls;
};

// name=value lines; a control the file does not name reads 0.
long ReadValue(const BbMixer* m, const char* name) {
    FILE* f = fopen(m->file.c_str(), "re");
    if (f == nullptr) return 0;
    char line[256];
    long value = 0;
    const size_t len = strlen(name);
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, name, len) == 0 && line[len] == '=') value = strtol(line + len + 1, nullptr, 10);
    }
    fclose(f);
    return value;
}

// The whole file again, written beside and renamed, so a reader in another
// process never sees it half written.
int WriteValue(const BbMixer* m, const char* name, long value) {
    std::string text;
    for (const Control* c : m->controls) {
        const long v = strcmp(c->name, name) == 0 ? value : ReadValue(m, c->name);
        text += std::string(c->name) + "=" + std::to_string(v) + "\n";
    }
    const std::string tmp = m->file + ".w" + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -errno;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), m->file.c_str()) != 0) {
        unlink(tmp.c_str());
        return -EIO;
    }
    return 0;
}

BbMixer* Self(snd_ctl_ext_t* ext) { return static_cast<BbMixer*>(ext->private_data); }

void Close(snd_ctl_ext_t* ext) { delete Self(ext); }

int ElemCount(snd_ctl_ext_t* ext) { return static_cast<int>(Self(ext)->controls.size()); }

int ElemList(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    BbMixer* m = Self(ext);
    if (offset >= m->controls.size()) return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, m->controls[offset]->name);
    return 0;
}

snd_ctl_ext_key_t FindElem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    BbMixer* m = Self(ext);
    const char* name = snd_ctl_elem_id_get_name(id);
    for (size_t i = 0; i < m->controls.size(); ++i) {
        if (strcmp(m->controls[i]->name, name) == 0) return i;
    }
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int GetAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc, unsigned int* count) {
    BbMixer* m = Self(ext);
    if (key >= m->controls.size()) return -EINVAL;
    *type = m->controls[key]->boolean ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

int GetIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep) {
    BbMixer* m = Self(ext);
    if (key >= m->controls.size()) return -EINVAL;
    *imin = m->controls[key]->min;
    *imax = m->controls[key]->max;
    *istep = 1;
    return 0;
}

int ReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    BbMixer* m = Self(ext);
    if (key >= m->controls.size()) return -EINVAL;
    *value = ReadValue(m, m->controls[key]->name);
    return 0;
}

int WriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    BbMixer* m = Self(ext);
    if (key >= m->controls.size()) return -EINVAL;
    const Control* c = m->controls[key];
    if (*value < c->min || *value > c->max) return -EINVAL;
    const long old = ReadValue(m, c->name);
    const int rc = WriteValue(m, c->name, *value);
    return rc < 0 ? rc : (old != *value ? 1 : 0);
}

int ReadEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned int*) { return -EAGAIN; }

const snd_ctl_ext_callback_t kCallbacks = [] {
    snd_ctl_ext_callback_t cb{};
    cb.close = Close;
    cb.elem_count = ElemCount;
    cb.elem_list = ElemList;
    cb.find_elem = FindElem;
    cb.get_attribute = GetAttribute;
    cb.get_integer_info = GetIntegerInfo;
    cb.read_integer = ReadInteger;
    cb.write_integer = WriteInteger;
    cb.read_event = ReadEvent;
    return cb;
}();

bool Omitted(const std::string& omit, const char* name) {
    size_t pos = 0;
    while (pos <= omit.size()) {
        size_t end = omit.find(',', pos);
        if (end == std::string::npos) end = omit.size();
        if (omit.compare(pos, end - pos, name) == 0 && strlen(name) == end - pos) return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

extern "C" SND_CTL_PLUGIN_DEFINE_FUNC(bbmixer) {
    (void)root;
    std::string file, omit;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
        const char* s = nullptr;
        if ((strcmp(id, "file") == 0 || strcmp(id, "omit") == 0) && snd_config_get_string(n, &s) >= 0) {
            (strcmp(id, "file") == 0 ? file : omit) = s;
            continue;
        }
        SNDERR("bbmixer: unknown field %s", id);
        return -EINVAL;
    }
    if (file.empty()) {
        SNDERR("bbmixer: no values file");
        return -EINVAL;
    }
    auto* m = new BbMixer();
    m->file = file;
    for (const Control& c : kCodec) {
        if (!Omitted(omit, c.name)) m->controls.push_back(&c);
    }
    m->ext.version = SND_CTL_EXT_VERSION;
    m->ext.card_idx = 0;
    snprintf(m->ext.id, sizeof m->ext.id, "bbmixer");
    snprintf(m->ext.driver, sizeof m->ext.driver, "bbmixer");
    snprintf(m->ext.name, sizeof m->ext.name, "board codec");
    snprintf(m->ext.longname, sizeof m->ext.longname, "host board codec");
    snprintf(m->ext.mixername, sizeof m->ext.mixername, "board codec");
    m->ext.callback = &kCallbacks;
    m->ext.private_data = m;
    const int err = snd_ctl_ext_create(&m->ext, name, mode);
    if (err < 0) {
        delete m;
        return err;
    }
    *handlep = m->ext.handle;
    return 0;
}
extern "C" {
SND_CTL_PLUGIN_SYMBOL(bbmixer)
}
