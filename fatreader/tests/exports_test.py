"""The reader library shows exactly its exports and nothing else."""
import os
import subprocess
import sys

EXPORTS = {
    "QZXFat_Init", "NFF_QZXFat_Init", "QZXFat_Stat", "QZXFat_StatEx", "QZXFat_Deinit", "file_read", "sd_read",
    "fs_read", "read_boot", "get_fat", "get_next_cluster", "get_data_from_cluster", "scan_root", "scan_dir",
    "NFF_scan_dir", "make_filelist", "NFF_make_filelist", "free_filelist", "get_name_from_lfn", "get_name_from_de",
    "uppercase_to_lowcase",
}

lib = os.path.join(os.environ["BB_BUILD_DIR"], "lib", "libqzxfat.so")
out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
defined = {line.split()[-1] for line in out.splitlines() if line.strip()}
# Functions, as C names (no C++ mangling).
kinds = {line.split()[-1]: line.split()[-2] for line in out.splitlines() if line.strip()}
if defined != EXPORTS or any(kinds[name] != "T" for name in EXPORTS):
    print("missing:", sorted(EXPORTS - defined))
    print("extra:", sorted(defined - EXPORTS))
    print(out)
    sys.exit(1)
print("exports:", len(defined))

# The programs the file manager serves carry the reader as a needed library.
for prog in ("mainctl", "camwriter"):
    path = os.path.join(os.environ["BB_BUILD_DIR"], "bin", prog)
    dyn = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    if "[libqzxfat.so]" not in dyn:
        print(prog, "does not need libqzxfat.so")
        sys.exit(1)
print("needed by: mainctl camwriter")
