// VolumePool: the one parallel engine of the archive layer. The volumes of a combine
// or of a split are independent; the pool hands them out in order to its worker
// threads and settles them in order on the caller's thread, so that what the caller
// sees (progress, the first failure, an exception) is what one volume after another
// would give.
//
// Threads: the pool owns its workers; they live only inside run(), which joins every
// one of them however it ends. Callbacks other than `work` run on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace zrk {

inline constexpr uint32_t kMaxWorkers = 16;

// One a core, no more than there are volumes, and at most kMaxWorkers, so that the
// blocks in flight (one a worker) stay bounded on a machine of many cores.
uint32_t defaultWorkerCount(uint32_t volumes);

class VolumePool {
public:
    struct Tasks {
        // Caller's thread, in order, before volume `index` is handed out: what must
        // happen there (opening its file, reporting). False: the volume failed there.
        std::function<bool(uint32_t index)> prepare;
        // A worker's thread: the volume's work, with `worker` (below the worker count)
        // naming the worker's own resources. It calls moved() after each block. False:
        // the volume failed (the task keeps why). An exception is the volume's failure
        // too, and is rethrown from run().
        std::function<bool(uint32_t index, uint32_t worker)> work;
        // Caller's thread, in order, for each volume whose work succeeded.
        std::function<void(uint32_t index)> settle;
        // Caller's thread: the bytes moved by every worker so far, rising.
        std::function<void(uint64_t moved)> progress;
    };

    enum class Result { Done, Failed, NoThreads };

    explicit VolumePool(uint32_t workers) : workers_(workers < 1 ? 1 : workers) {}
    VolumePool(const VolumePool&) = delete;
    VolumePool& operator=(const VolumePool&) = delete;

    // Runs every volume below `count`. Done: each was settled. Failed: failedIndex() is
    // the first volume in order that failed, every volume before it was settled and no
    // volume after it was; nothing was settled when NoThreads (no thread could be
    // started). Exceptions from the caller's callbacks and from `work` leave it after
    // every worker has stopped.
    Result run(uint32_t count, const Tasks& tasks);
    uint32_t failedIndex() const { return failed_; }

    // From `work`: `bytes` more moved for volume `index`. Throws (an exception `work`
    // must let pass) when the volume is no longer wanted, to end its work early.
    void moved(uint32_t index, uint64_t bytes);

private:
    enum class State : unsigned char { Waiting, Running, Done, Failed };
    struct Abandoned {};

    void workLoop(uint32_t worker, const Tasks& tasks);
    bool unwanted(uint32_t index) const;

    const uint32_t workers_;
    std::mutex lock_;
    std::condition_variable toCaller_, toWorkers_;
    bool stop_ = false;
    uint32_t failed_ = 0;  // while running, the first volume known to have failed (the count if none)
    uint32_t next_ = 0;    // the next volume prepared and not yet taken by a worker
    uint32_t prepared_ = 0;
    uint64_t moved_ = 0;
    std::vector<State> states_;
    std::vector<std::exception_ptr> thrown_;
};

} // namespace zrk
