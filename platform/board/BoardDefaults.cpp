#include "BoardDefaults.h"

// Sane values of a unit on a bench: ignition on, 12.6 V, 45 degrees.
const BoardDefaultFile kBoardDefaultFiles[] = {
    {"/sys/devices/platform/gpadc_iio/gp1data", "1600\n"},
    {"/sys/devices/platform/gpadc_iio/gp2data", "0\n"},
    {"/sys/devices/platform/gpadc_iio/gp3data", "0\n"},
    {"/sys/devices/platform/soc/gpiokey/acc_raw", "0\n"},
    {"/sys/devices/virtual/thermal/thermal_zone0/temp", "45000\n"},
    {"/sys/devices/platform/pmic-watchdog/interval", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/refresh", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/enable", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/force", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/status", "0\n"},
    {"/sys/class/gpio/gpio0/direction", "in\n"},       {"/sys/class/gpio/gpio0/value", "0\n"},
    {"/sys/class/gpio/gpio131/direction", "in\n"},     {"/sys/class/gpio/gpio131/value", "0\n"},
    {"/sys/class/gpio/gpio195/direction", "in\n"},     {"/sys/class/gpio/gpio195/value", "0\n"},
    {"/sys/class/gpio/gpio199/direction", "in\n"},     {"/sys/class/gpio/gpio199/value", "0\n"},
    {"/sys/class/gpio/gpio200/direction", "in\n"},     {"/sys/class/gpio/gpio200/value", "1\n"},
    {"/sys/class/gpio/gpio201/direction", "in\n"},     {"/sys/class/gpio/gpio201/value", "1\n"},
    {"/sys/class/gpio/gpio203/direction", "in\n"},     {"/sys/class/gpio/gpio203/value", "0\n"},
    {"/sys/class/gpio/gpio204/direction", "in\n"},     {"/sys/class/gpio/gpio204/value", "0\n"},
    {"/sys/class/gpio/gpio205/direction", "in\n"},     {"/sys/class/gpio/gpio205/value", "0\n"},
    {"/sys/class/gpio/gpio363/direction", "in\n"},     {"/sys/class/gpio/gpio363/value", "0\n"},
    {"/proc/meminfo",
     "MemTotal:         249380 kB\nMemFree:          101220 kB\nMemAvailable:     160512 kB\n"
     "Buffers:            4096 kB\nCached:            60416 kB\n"},
    {"/proc/mounts", "rootfs / rootfs rw 0 0\n"},
    {"/proc/interrupts", "           CPU0\n"},
    {"/etc/init.d/S01app", "#!/bin/sh\nexit 0\n"},
    {"/run/journal.log", ""},
    {nullptr, nullptr},
};

const char* const kBoardDefaultDirs[] = {
    "/bin", "/run/stubs", "/tmp", "/var", "/usr/bin",
    "/mnt/mmc", "/mnt/mmc/CONFIG", "/mnt/mmc1", "/mnt/userdata",
    "/mnt/blackbox/bin", "/mnt/blackbox/other/wav", "/mnt/blackbox/other/upgrade", "/mnt/blackbox/res",
    "/mnt/blackbox/upgrade",
    nullptr,
};

const char* const kBoardHostDevices[] = {"/dev/null", "/dev/zero", "/dev/urandom", nullptr};

const char* const kBoardPrograms[] = {
    "mainctl",  "camwriter", "panelview", "clipview",  "wlanlink", "clipmend", "cardtally",
    "msgprobe", "lensalign", "grabshow",  "grabpack",  "grabsave", nullptr,
};
