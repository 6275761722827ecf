// Fuzzes the recovery-file reader, the scan and the repair on a program, a volume and
// a recovery file written to a scratch folder (an empty volume is left out, so the
// repair has one to rebuild). Nothing crashes, and a rebuilt volume has a size of the table's.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "recovery/recovery_repair.h"
#include "recovery/recovery_scan.h"
#include "stream/file_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zrk::fuzz::ScratchFolder folder, rebuilt;
    const auto files = zrk::fuzz::unpackFiles(data, size, 3);
    if (files.size() < 3) return 0;
    folder.clear();
    rebuilt.clear();
    folder.write("archive.exe", files[0].data(), files[0].size());
    if (!files[1].empty()) folder.write("archive.001.zrd", files[1].data(), files[1].size());
    folder.write("archive.001.zrr", files[2].data(), files[2].size());

    zrk::FileStream recovery;
    if (!recovery.open(folder.path("archive.001.zrr"), zrk::ReadExisting)) std::abort();
    zrk::RecoveryFile read;
    std::string problem;
    if (zrk::readRecoveryFile(recovery, read, problem) == zrk::RecoveryRead::Read &&
        read.table.sliceCount() >
            zrk::RecoveryTable::maxSlices(uint32_t(read.table.volumes.size()) + read.table.recoveryCount))
        std::abort();
    recovery.close();

    const zrk::RecoveryScan scan = zrk::scanRecovery(zrk::systemFileSystem(), folder.path("archive.exe"), {});
    if (!scan.repairable() || scan.volumesToRebuild() == 0) return 0;
    const zrk::RepairResult result =
        zrk::repairVolumes(zrk::systemFileSystem(), scan, folder.path("archive.exe"), rebuilt.path(), {});
    if (!result.error.empty()) return 0;
    // What it put in place has a size the table gives a volume.
    for (const std::string& path : result.rebuilt) {
        zrk::FileStream file;
        if (!file.open(path, zrk::ReadExisting)) std::abort();
        bool known = false;
        for (const zrk::RecoveryTable::Volume& volume : scan.table->volumes)
            known |= volume.size == file.size();
        if (!known) std::abort();
    }
    return 0;
}
