"""The firmware upgrade from the card, run as the board runs it: mainctl
started in upgrade mode on a board root whose card holds an image made by the
test packer; the NAND partitions are the board root's partition files,
written by the real dd. Only a sound image is written, byte for byte; a bad
one is refused before anything is written; a write that fails keeps the
image for the next start."""
import os
import subprocess
import tempfile
import unittest

import bbtest
import fwimage

EXIT_POWER_OFF, EXIT_REBOOT = 80, 81
PLAIN = "TALO_FHD_firmware_v1.23.dat"
DEVICE = {"logo": "/dev/nanda", "env": "/dev/nandb", "kernel": "/dev/nandc", "rootfs": "/dev/nandd",
          "boot0": "/dev/nanda.boot0", "uboot": "/dev/nanda.uboot"}


def pieces():
    return {"logo": os.urandom(1500), "uboot": os.urandom(700), "kernel": os.urandom(9000),
            "rootfs": os.urandom(30001), "boot0": os.urandom(96), "env": os.urandom(600)}


class Run:
    """One mainctl in upgrade mode on its own board root."""

    def __init__(self, name, image, prepare=None):
        self.board = bbtest.Board()
        self.name = name
        with open(self.board.path("/mnt/mmc/" + name), "wb") as f:
            f.write(image)
        if prepare:
            prepare(self.board)
        self.start()

    def start(self):
        self.proc = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl"), "-s", "UPGRADE"],
                                     env=self.board.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def finish(self):
        out, _ = self.proc.communicate(timeout=bbtest.deadline(60))
        self.output = out.decode(errors="replace")
        return self.proc.returncode

    def card(self):
        return sorted(os.listdir(self.board.path("/mnt/mmc")))

    def written(self):
        """Partition files that hold anything."""
        return sorted(k for k, dev in DEVICE.items()
                      if os.path.isfile(self.board.path(dev)) and os.path.getsize(self.board.path(dev)) > 0)

    def writes_journaled(self):
        return [l for l in self.board.journal() if " run /bin/dd " in l or " nand " in l]


class FirmwareUpgrade(unittest.TestCase):
    def setUp(self):
        self.runs = []
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        for r in self.runs:
            if r.proc.poll() is None:
                r.proc.kill()
                r.proc.wait()
            r.board.close()
        self.tmp.cleanup()

    def run_upgrade(self, name, image, prepare=None):
        r = Run(name, image, prepare)
        self.runs.append(r)
        return r

    def assert_written(self, r, parts):
        """Each partition file is byte for byte its piece (cmp)."""
        for name, data in parts.items():
            piece = os.path.join(self.tmp.name, name)
            with open(piece, "wb") as f:
                f.write(data)
            res = subprocess.run(["cmp", piece, r.board.path(DEVICE[name])], capture_output=True, text=True)
            self.assertEqual(res.returncode, 0, "%s: %s" % (name, res.stdout + res.stderr))

    def test_bad_images_are_refused_before_a_byte_is_written(self):
        good = pieces()
        image = fwimage.pack(good)
        size = len(image)
        kernel_at, kernel_size = fwimage.offset_of(image, "kernel")

        def small_env(board):
            # The environment partition holds one sector: the 600-byte piece does not fit.
            board.boardctl("set", "/sys/class/block/nandb/size", "1")

        cases = [
            ("checksum off by one", PLAIN, image[:-1] + bytes([(image[-1] + 1) & 0xFF]), None),
            ("trailer wrong", PLAIN, fwimage.pack(good, trailer=b"X" * 15), None),
            ("shorter than header and trailer", PLAIN, fwimage.pack({}, body=b"")[:111], None),
            ("truncated body", PLAIN, image[:size // 2], None),
            ("truncated, then sealed again", PLAIN,
             fwimage.pack(good, body=image[96:96 + 20000]), None),
            ("offset past the end", PLAIN, fwimage.pack(good, {"rootfs": (size + 100, 10)}), None),
            ("size past the end", PLAIN, fwimage.pack(good, {"rootfs": (96, 0xFFFFFFFF)}), None),
            ("piece inside the header", PLAIN, fwimage.pack(good, {"logo": (40, 100)}), None),
            ("piece over the trailer", PLAIN, fwimage.pack(good, {"env": (size - 20, 10)}), None),
            ("overlapping pieces", PLAIN,
             fwimage.pack(good, {"rootfs": (kernel_at + kernel_size - 1, 30001)}), None),
            ("oversized for its partition", PLAIN, image, small_env),
        ]
        shell_names = ["TALO_FHD_firmware_v1;23.dat", "TALO_FHD_firmware_v1.23|dat",
                       "TALO_FHD_firmware_v1`23_keep.dat"]
        runs = [(what, True, self.run_upgrade(name, data, prep)) for what, name, data, prep in cases]
        runs += [("name " + n, False, self.run_upgrade(n, image)) for n in shell_names]
        for what, analysed, r in runs:
            with self.subTest(what):
                self.assertEqual(r.finish(), EXIT_REBOOT, r.output)
                self.assertIn("App is upgrade mode. but upgrade file is not exist.", r.output)
                self.assertEqual(r.writes_journaled(), [])
                self.assertEqual(r.written(), [])
                if analysed:
                    self.assertIn("[FWUP] FWUpgradeFileAnalyze Fail.", r.output)
                    # A bad image is deleted, so that it is not tried again.
                    self.assertEqual(r.card(), ["CONFIG"])
                else:
                    self.assertIn("[FWUP] FWUpgradeFileCheck. Found result:NONE", r.output)
                    self.assertEqual(r.card(), ["CONFIG", r.name])

    def test_good_images_are_written_then_the_board_reboots_or_powers_off(self):
        plain = pieces()
        del plain["env"]  # a partition the image does not carry is left alone
        keep = pieces()
        keep_name = "talo_fhd_firmware_v2.05_keep.dat"  # names match in any case
        p = self.run_upgrade(PLAIN, fwimage.pack(plain))
        k = self.run_upgrade(keep_name, fwimage.pack(keep))

        self.assertEqual(p.finish(), EXIT_REBOOT, p.output)
        self.assertIn("[FWUP] rename ok:/mnt/mmc/firmware.bin", p.output)
        self.assertIn("[FWUP] Firmware Upgrade Finished. System Reboot", p.output)
        self.assert_written(p, plain)
        self.assertEqual(p.written(), sorted(plain))
        self.assertEqual(p.card(), ["CONFIG"])
        dd = [l.split(" run ", 1)[1] for l in p.board.journal() if " run /bin/dd " in l]
        self.assertEqual(dd[0], "/bin/dd if=/mnt/mmc/firmware.bin of=/dev/nanda ibs=1500 skip=96 obs=1500 "
                                "count=1 iflag=skip_bytes")
        self.assertEqual([l.split()[2] for l in dd], ["of=/dev/nanda", "of=/dev/nandc", "of=/dev/nandd"])

        self.assertEqual(k.finish(), EXIT_POWER_OFF, k.output)
        self.assertIn("[FWUP] don't remove firmware file:/mnt/mmc/" + keep_name, k.output)
        self.assert_written(k, keep)
        self.assertEqual(k.card(), ["CONFIG", keep_name])

    def test_a_failed_write_keeps_the_image_and_the_next_start_offers_it_again(self):
        parts = pieces()

        def broken_partitions(board):
            # A partition and a boot area that cannot be written.
            for dev in ("/dev/nandd", "/dev/nanda.boot0"):
                if os.path.exists(board.path(dev)):
                    os.unlink(board.path(dev))
                os.mkdir(board.path(dev))

        r = self.run_upgrade(PLAIN, fwimage.pack(parts), broken_partitions)
        self.assertEqual(r.finish(), EXIT_REBOOT, r.output)
        self.assertIn("[FWUP] FWUpgradeMtd [32] : write fail(1).", r.output)
        self.assertIn("[FWUP] FWUpgradeMtd [1] : write fail.", r.output)
        self.assertIn("[FWUP] Firmware Upgrade Fail. 2 partition(s) not written. /mnt/mmc/%s is kept." % PLAIN,
                      r.output)
        self.assertNotIn("Firmware Upgrade Finished", r.output)
        self.assertEqual(r.card(), ["CONFIG", PLAIN])
        # The others were written all the same.
        self.assert_written(r, {k: v for k, v in parts.items() if k not in ("rootfs", "boot0")})

        for dev in ("/dev/nandd", "/dev/nanda.boot0"):
            os.rmdir(r.board.path(dev))
        r.start()
        self.assertEqual(r.finish(), EXIT_REBOOT, r.output)
        self.assertIn("[FWUP] Firmware Upgrade Finished. System Reboot", r.output)
        self.assert_written(r, parts)
        self.assertEqual(r.card(), ["CONFIG"])


if __name__ == "__main__":
    unittest.main()
