/*
 * Hashes a key file with SHA-512, reading it through `files` in 64 KiB blocks, and reports whether
 * it was hashed or could not be opened or read, with the failing call's code in `error`.
 */
#include "archive/key_file_hash.h"

#include <memory>
#include <new>

#include "archive/archive_records.h"
#include "crypto/sha512.h"
#include "platform/scope_exit.h"
#include "stream/system_error.h"

namespace zrk {
namespace {

constexpr uint32_t kBlock = 65536;

} // namespace

KeyFileHash hashKeyFile(FileSystem& files, const std::string& path, std::string& hex, uint32_t& error) {
    std::unique_ptr<FileStream> file = files.open(path, ReadExisting);
    if (!file) {
        error = files.lastError();
        return KeyFileHash::CannotOpen;
    }
    // The non-throwing allocation lets a lack of memory come back as CannotRead rather than as an
    // exception.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlock]);
    if (!block) {
        error = lastSystemError();
        return KeyFileHash::CannotRead;
    }
    // Runs on every return after the allocation, failed reads included.
    ScopeExit wipe([&] { wipeBytes(block.get(), kBlock); });
    // Its destructor wipes the chaining value and the pending bytes.
    Sha512 digest;
    // The loop counts down from the size at opening, and the last block is cut short: 100000 bytes
    // read as 65536, then 34464.
    for (uint64_t left = file->size(); left != 0;) {
        const uint32_t n = left < kBlock ? uint32_t(left) : kBlock;
        if (file->read(block.get(), n) != int32_t(n)) {
            error = file->lastError();
            return KeyFileHash::CannotRead;
        }
        digest.update(block.get(), n);
        left -= n;
    }
    digest.finish();
    hex = digest.hexDigest();
    return KeyFileHash::Hashed;
}

} // namespace zrk
