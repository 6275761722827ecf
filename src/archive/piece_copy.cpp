// Moving pieces one block after another: the plain loop, and the same loop with the
// reading (CRC and decryption included) one block ahead on a second thread.
#include "archive/split_archive.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "error/tql_exception.h"
#include "platform/scope_exit.h"

namespace zrk {

void SplitArchive::copyData(Stream& output, Stream& input, uint64_t length) {
    PieceReader reader(input, length, nullptr, std::nullopt);
    copyBlocks(output, reader);
}

void SplitArchive::copyDecrypt(Stream& output, Stream& input, uint64_t length, StreamCipher* cipher) {
    PieceReader reader(input, length, decrypt_ == 1 ? cipher : nullptr, std::nullopt);
    copyBlocks(output, reader);
}

void SplitArchive::copyBlocks(Stream& output, PieceReader& reader) {
    if (reader.left() != 0 && !ready_) throw TqlZRKAFileReadError();
    // A piece of more than one block is read ahead while the previous block is written.
    if (reader.left() > bufferSize_ && copyOverlapped(output, reader)) return;
    unsigned char* buffer = transferBuffer_.get();
    while (reader.left() != 0) {
        uint32_t k = 0;
        if (!reader.next(buffer, bufferSize_, k)) throw TqlZRKAFileReadError();
        if (output.write(buffer, k) != int32_t(k)) throw TqlZRKAFileWriteError();
        doneBytes_ += k;
        reportProgress(doneBytes_, totalBytes_);
    }
}

// The same blocks as the plain loop, one read and one write each, but the reading runs
// on a second thread, one block ahead, in the other of the two buffers. Writing,
// progress and every exception stay on the caller's thread and come in block order,
// so a failure ends the copy exactly where the plain loop would. Returns false, having
// moved nothing, when no thread starts.
bool SplitArchive::copyOverlapped(Stream& output, PieceReader& reader) {
    enum class Slot { Free, Filled, Failed };
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        Slot slots[2] = {Slot::Free, Slot::Free};
        uint32_t sizes[2] = {0, 0};
        std::exception_ptr error;  // what the reading side threw instead of reading
        bool stop = false;
    } shared;
    unsigned char* const buffers[2] = {transferBuffer_.get(), spareBuffer_.get()};
    const uint32_t blockSize = bufferSize_;

    auto readAhead = [&] {
        for (int slot = 0; reader.left() != 0; slot ^= 1) {
            {
                std::unique_lock<std::mutex> hold(shared.lock);
                shared.changed.wait(hold, [&] { return shared.stop || shared.slots[slot] == Slot::Free; });
                if (shared.stop) return;
            }
            uint32_t k = 0;
            bool ok = false;
            std::exception_ptr error;
            try {
                ok = reader.next(buffers[slot], blockSize, k);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                shared.slots[slot] = ok ? Slot::Filled : Slot::Failed;
                shared.sizes[slot] = k;
                shared.error = error;
            }
            shared.changed.notify_all();
            if (!ok) return;
        }
    };

    uint64_t length = reader.left();  // the reading thread owns the reader from here
    std::thread reading;
    try {
        reading = std::thread(readAhead);
    } catch (const std::system_error&) {
        return false;
    }
    // However the copy ends, the reading thread is stopped and gone before the
    // buffers, the input or the cipher are touched by anyone else.
    ScopeExit joinReader([&] {
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.stop = true;
        }
        shared.changed.notify_all();
        reading.join();
    });

    for (int slot = 0; length != 0; slot ^= 1) {
        Slot state;
        uint32_t k;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            shared.changed.wait(hold, [&] { return shared.slots[slot] != Slot::Free; });
            state = shared.slots[slot];
            k = shared.sizes[slot];
        }
        if (state == Slot::Failed) {
            if (shared.error) std::rethrow_exception(shared.error);
            throw TqlZRKAFileReadError();
        }
        if (output.write(buffers[slot], k) != int32_t(k)) throw TqlZRKAFileWriteError();
        length -= k;
        doneBytes_ += k;
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.slots[slot] = Slot::Free;
        }
        shared.changed.notify_all();
        reportProgress(doneBytes_, totalBytes_);
    }
    return true;
}

bool SplitArchive::copyPiece(uint32_t index, VolumePiece& piece, Stream& output, uint32_t& plainCrc,
                             std::optional<ArchiveFailure>& failure) {
    auto failed = [&](uint32_t code, const std::string& detail) {
        failure = ArchiveFailure{code, detail, VolumeFailure{index, piece.path}, std::nullopt, ""};
        return false;
    };
    PieceReader reader = piece.reader();
    try {
        copyBlocks(output, reader);
    } catch (const TqlZRKAFileReadError&) {
        return failed(ARCERR_READ, "");
    }
    if (!reader.storedCrcMatches()) return failed(ARCERR_CRC, piece.path);
    plainCrc = reader.plainCrc();
    if (!piece.file->close()) return failed(ARCERR_READ, "");
    return true;
}

int SplitArchive::readPiece(uint32_t index, const VolumeSet::Volume& volume, Stream& output) {
    failure_.reset();
    VolumePiece piece;
    std::optional<ArchiveFailure> failure;
    try {
        switch (openPieceAt(volume.path, index, volume.header, nullptr, piece, failure)) {
            case PieceAt::Opened: {
                uint32_t crc = 0;
                if (copyPiece(index, piece, output, crc, failure)) return 1;
                break;
            }
            case PieceAt::Failed:
                break;
            case PieceAt::NotIt:
                // Unreadable now (reported as such), or no longer this volume.
                if (failure_) {
                    failure_->volume = VolumeFailure{index, volume.path};
                    return 0;
                }
                return failVolume(ARCERR_READ, "", index, volume.path);
        }
    } catch (const TqlZRKAFileReadError&) {
        return failVolume(ARCERR_READ, "", index, volume.path);
    } catch (const TqlZRKAFileWriteError&) {
        reportStatus(ARCERR_WRITE, "");
        return 0;
    }
    return fail(std::move(*failure));
}

} // namespace zrk
