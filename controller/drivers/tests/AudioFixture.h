// What an audio test looks at besides the driver fixture's: the board
// codec's values (the board root's /run/mixer, and amixer's answer), the
// prompts the board's aplay played, and short prompts of its own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AlsaMixer.h"
#include "BoardPath.h"
#include "DriverFixture.h"

class AudioFixture : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        AlsaMixerClose();
    }
    void TearDown() override {
        AlsaMixerClose();
        DriverFixture::TearDown();
    }

    // The codec's control values as its model keeps them.
    std::map<std::string, long> Mixer() {
        std::map<std::string, long> out;
        std::istringstream in(board.Read("/run/mixer"));
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) out[line.substr(0, eq)] = std::stol(line.substr(eq + 1));
        }
        return out;
    }
    // What the board's amixer reads for a control ("Mono: N").
    long AmixerRead(const std::string& control) {
        std::string out;
        bbtest::RunCapture(
            "BB_BOARD_ROOT='" + board.Root() + "' '" + board.Root() + "/bin/amixer' sget '" + control + "'", &out);
        const size_t at = out.find("Mono: ");
        return at == std::string::npos ? -1 : std::stol(out.substr(at + 6));
    }
    // The board's codec with extra plugin fields (omit "a,b").
    void Codec(const std::string& fields) {
        if (conf_.empty()) conf_ = board.Read("/etc/asound.conf");
        std::string conf = conf_;
        const std::string key = "type bbmixer ";
        conf.insert(conf.find(key) + key.size(), fields + " ");
        board.Write("/etc/asound.conf", conf);
    }
    // The board paths aplay was given, in play order.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        std::istringstream in(board.Read("/run/audio/played.log"));
        std::string line;
        while (std::getline(in, line)) {
            const size_t sp = line.find(' ');
            if (sp != std::string::npos) out.push_back(line.substr(sp + 1));
        }
        return out;
    }
    // Puts a tone of ms milliseconds at a prompt's board path (the board's
    // link to the build's file is replaced, never written through).
    void Tone(const std::string& boardPath, int ms) {
        const std::string host = board.Path(boardPath);
        unlink(host.c_str());
        std::string out;
        const std::string cmd =
            "sox -n -r 8000 -c 1 -b 16 '" + host + "' synth " + std::to_string(ms / 1000.0) + " sine 440 2>&1";
        ASSERT_EQ(bbtest::RunCapture(cmd, &out), 0) << out;
    }

private:
    std::string conf_;
};
