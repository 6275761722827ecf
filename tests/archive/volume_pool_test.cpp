// The volume pool: volumes run at once on separate workers, and whatever way a volume
// fails, the caller sees the first failure in order, with every volume before it
// settled and none after it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "archive/volume_pool.h"

namespace zrk::testing {
namespace {

TEST(VolumePool, TwoWorkersRunTwoVolumesAtOnce) {
    // Each volume waits until both have started: one after another, the first would wait in vain.
    std::mutex lock;
    std::condition_variable started;
    int running = 0;
    VolumePool pool(2);
    VolumePool::Tasks tasks;
    tasks.prepare = [](uint32_t) { return true; };
    tasks.work = [&](uint32_t, uint32_t) {
        std::unique_lock<std::mutex> hold(lock);
        ++running;
        started.notify_all();
        return started.wait_for(hold, std::chrono::seconds(20), [&] { return running == 2; });
    };
    std::vector<uint32_t> settled;
    tasks.settle = [&](uint32_t index) { settled.push_back(index); };
    EXPECT_EQ(pool.run(2, tasks), VolumePool::Result::Done);
    EXPECT_EQ(settled, (std::vector<uint32_t>{0, 1}));
}

TEST(VolumePool, TheFirstFailureInOrderEndsTheRunWithEveryVolumeBeforeItSettled) {
    enum class Way { Prepare, Work, Throw };
    for (const uint32_t workers : {1u, 3u}) {
        for (const Way way : {Way::Prepare, Way::Work, Way::Throw}) {
            VolumePool pool(workers);
            VolumePool::Tasks tasks;
            // Volume 2 fails; volume 4 fails too but later in order, and volume 1 is slow,
            // so that with workers the later failures may well come first.
            tasks.prepare = [&](uint32_t index) {
                return !(way == Way::Prepare && (index == 2 || index == 4));
            };
            tasks.work = [&](uint32_t index, uint32_t) {
                if (index == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                pool.moved(index, 10);
                if (index == 2 || index == 4) {
                    if (way == Way::Throw) throw std::runtime_error("volume " + std::to_string(index));
                    return way != Way::Work;
                }
                return true;
            };
            std::vector<uint32_t> settled;
            tasks.settle = [&](uint32_t index) { settled.push_back(index); };
            uint64_t moved = 0;
            tasks.progress = [&](uint64_t now) {
                EXPECT_GT(now, moved);
                moved = now;
            };
            if (way == Way::Throw) {
                try {
                    pool.run(6, tasks);
                    ADD_FAILURE() << "no exception";
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "volume 2");
                }
            } else {
                EXPECT_EQ(pool.run(6, tasks), VolumePool::Result::Failed);
                EXPECT_EQ(pool.failedIndex(), 2u);
            }
            EXPECT_EQ(settled, (std::vector<uint32_t>{0, 1})) << workers << " workers";
        }
    }
}

} // namespace
} // namespace zrk::testing
