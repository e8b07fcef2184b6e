#include "BoardDefaults.h"

// Sane values of a unit on a bench: ignition on, 12.6 V, 45 degrees.
const BoardDefaultFile kBoardDefaultFiles[] = {
    {"/sys/devices/platform/gpadc_iio/gp1data", "1633\n"},
    {"/sys/devices/platform/gpadc_iio/gp2data", "0\n"},
    {"/sys/devices/platform/gpadc_iio/gp3data", "0\n"},
    {"/sys/devices/platform/soc/gpiokey/acc_raw", "0\n"},
    {"/sys/kernel/debug/sunxi_pinctrl/sunxi_pin", ""},
    {"/sys/kernel/debug/sunxi_pinctrl/pull", ""},
    {"/sys/devices/virtual/thermal/thermal_zone0/temp", "45000\n"},
    {"/sys/devices/platform/pmic-watchdog/interval", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/refresh", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/enable", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/force", "0\n"},
    {"/sys/devices/platform/pmic-watchdog/status", "0\n"},
    {"/sys/class/gpio/gpio0/direction", "in\n"},       {"/sys/class/gpio/gpio0/value", "0\n"},
    {"/sys/class/gpio/gpio131/direction", "in\n"},     {"/sys/class/gpio/gpio131/value", "0\n"},
    {"/sys/class/gpio/gpio195/direction", "in\n"},     {"/sys/class/gpio/gpio195/value", "0\n"},
    {"/sys/class/gpio/gpio199/direction", "in\n"},     {"/sys/class/gpio/gpio199/value", "1\n"},
    {"/sys/class/gpio/gpio200/direction", "in\n"},     {"/sys/class/gpio/gpio200/value", "1\n"},
    {"/sys/class/gpio/gpio201/direction", "in\n"},     {"/sys/class/gpio/gpio201/value", "1\n"},
    {"/sys/class/gpio/gpio203/direction", "in\n"},     {"/sys/class/gpio/gpio203/value", "0\n"},
    {"/sys/class/gpio/gpio204/direction", "in\n"},     {"/sys/class/gpio/gpio204/value", "0\n"},
    {"/sys/class/gpio/gpio205/direction", "in\n"},     {"/sys/class/gpio/gpio205/value", "0\n"},
    {"/sys/class/gpio/gpio363/direction", "in\n"},     {"/sys/class/gpio/gpio363/value", "0\n"},
    // The USB bus without the Wi-Fi dongle; a test or the demo plugs one in by
    // writing its device block. The dongle's interface and MAC address.
    {"/sys/kernel/debug/usb/devices",
     "T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 1\n"
     "D:  Ver= 2.00 Cls=09(hub  ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1\n"
     "P:  Vendor=1d6b ProdID=0002 Rev= 4.09\n"
     "S:  Product=EHCI Host Controller\n"},
    {"/sys/class/net/ra0/address", "00:e0:4c:a1:b2:c3\n"},
    {"/proc/meminfo",
     "MemTotal:         249380 kB\nMemFree:          101220 kB\nMemAvailable:     160512 kB\n"
     "Buffers:            4096 kB\nCached:            60416 kB\n"},
    // A ready card 1 in its slot (the image is BoardCardMake's): 16 GB, its
    // FAT32 partition mounted, 485,942 clusters of 32 KiB, free space as
    // written; the card-specific data register without write protection.
    {"/proc/mounts",
     "rootfs / rootfs rw 0 0\n"
     "/dev/mmcblk0p1 /mnt/mmc vfat rw,relatime,fmask=0022,dmask=0022,codepage=437,iocharset=utf8 0 0\n"},
    {"/run/volumes/mmcblk0p1.vol", "fstype=vfat\nro=0\nbsize=32768\nblocks=485942\nbfree=auto\n"},
    {"/sys/devices/platform/soc/sdc0/sunxi_insert", "inserted\n"},
    {"/sys/devices/platform/soc/sdc0/sunxi_re_detect", "0\n"},
    {"/sys/block/mmcblk0/device/csd", "400e00325b590000734f7f800a400000\n"},
    {"/proc/interrupts",
     "           CPU0\n"
     " 45:          0  sunxi_pio_edge  gsensor\n"
     " 46:          0  sunxi_pio_edge  acc\n"},
    // The accelerometer on the G-sensor bus; the sleep and power files.
    {"/dev/i2c-3", "# address model\n27 DA280S\n"},
    {"/sys/power/state", "freeze mem\n"},
    {"/sys/power/sunxi_debug/time_to_wakeup_ms", "0\n"},
    {"/sys/devices/platform/soc/pmu0/pmu_ws", "0\n"},
    {"/sys/devices/platform/soc/gpiokey/disable_irq_wake", "0\n"},
    {"/sys/devices/platform/n5/state", "0\n"},
    // The rear camera's decoder (no camera plugged in) and its power line;
    // the clock chip on its bus.
    {"/sys/devices/platform/n5/status0", "0\n"},
    {"/sys/devices/platform/n5/sensor_power_en", "0\n"},
    {"/dev/i2c-2", "# address model\n30 S35390A\n"},
    {"/sys/class/axp/axp_reg", "0\n"},
    // The security LED's dimming mode.
    {"/sys/devices/platform/led_dimming/mode", "0\n"},
    {"/etc/init.d/S01app", "#!/bin/sh\nexit 0\n"},
    // tslib's configuration: the touch panel's packets over its
    // pseudo-terminal (0xaa, pressed, x and y big-endian), then calibration.
    {"/etc/ts.conf", "module_raw waveshare len=6\nmodule linear\n"},
    // The NAND partitions the firmware upgrade writes: empty files, with the
    // sizes (512-byte sectors) the kernel gives of them.
    {"/dev/nanda", ""},                 {"/dev/nandb", ""},
    {"/dev/nandc", ""},                 {"/dev/nandd", ""},
    {"/sys/class/block/nanda/size", "32768\n"}, {"/sys/class/block/nandb/size", "32768\n"},
    {"/sys/class/block/nandc/size", "32768\n"}, {"/sys/class/block/nandd/size", "524288\n"},
    {"/proc/sys/kernel/printk", "7\t4\t1\t7\n"},
    {"/run/journal.log", ""},
    {nullptr, nullptr},
};

const char* const kBoardDefaultDirs[] = {
    "/bin", "/run/stubs", "/run/net", "/tmp", "/var", "/usr/bin",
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
