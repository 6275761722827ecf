// The volume pool (see volume_pool.h). One lock guards the shared state; the caller's
// thread prepares one volume ahead of the workers, so a worker that finishes takes the
// next volume at once, and no more files are open than workers plus one.
#include "archive/volume_pool.h"

#include <system_error>
#include <thread>

#include "platform/scope_exit.h"

namespace zrk {

uint32_t defaultWorkerCount(uint32_t volumes) {
    uint32_t cores = std::thread::hardware_concurrency();
    if (cores == 0) cores = 1;
    if (cores > kMaxWorkers) cores = kMaxWorkers;
    return cores < volumes ? cores : volumes;
}

bool VolumePool::unwanted(uint32_t index) const { return stop_ || index > failed_; }

void VolumePool::moved(uint32_t index, uint64_t bytes) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (unwanted(index)) throw Abandoned();
        moved_ += bytes;
    }
    toCaller_.notify_one();
}

void VolumePool::workLoop(uint32_t worker, const Tasks& tasks) {
    for (;;) {
        uint32_t index;
        {
            std::unique_lock<std::mutex> hold(lock_);
            toWorkers_.wait(hold, [&] { return stop_ || next_ < prepared_; });
            if (stop_) return;
            index = next_++;
            // A volume that failed while it was prepared has nothing to run.
            if (states_[index] != State::Waiting) continue;
            states_[index] = State::Running;
        }
        toCaller_.notify_one();  // the next volume can be prepared
        bool done = false;
        std::exception_ptr error;
        try {
            done = tasks.work(index, worker);
        } catch (const Abandoned&) {
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            states_[index] = done ? State::Done : State::Failed;
            thrown_[index] = error;
            if (!done && index < failed_) failed_ = index;
        }
        toCaller_.notify_one();
        toWorkers_.notify_all();  // a lower failure lets the later volumes go
    }
}

VolumePool::Result VolumePool::run(uint32_t count, const Tasks& tasks) {
    stop_ = false;
    failed_ = count;
    next_ = prepared_ = 0;
    moved_ = 0;
    states_.assign(count, State::Waiting);
    thrown_.assign(count, nullptr);
    if (count == 0) return Result::Done;

    std::vector<std::thread> threads;
    // However run() ends, every worker is stopped and gone before the caller's state,
    // files and buffers that `work` uses are touched by anyone else.
    auto stopAll = [&] {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        toWorkers_.notify_all();
        for (std::thread& thread : threads)
            if (thread.joinable()) thread.join();
    };
    ScopeExit joinAll(stopAll);
    for (uint32_t worker = 0; worker < workers_ && worker < count; ++worker) {
        try {
            threads.emplace_back(&VolumePool::workLoop, this, worker, std::cref(tasks));
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) return Result::NoThreads;

    uint32_t settled = 0;
    uint64_t reported = 0;
    for (;;) {
        enum class Action { Progress, Settle, Prepare } action;
        uint64_t moved = 0;
        uint32_t index = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            for (;;) {
                moved = moved_;
                if (moved != reported) {
                    action = Action::Progress;
                    break;
                }
                const State state = states_[settled];
                if (state == State::Done || state == State::Failed) {
                    action = Action::Settle;
                    break;
                }
                if (prepared_ < count && prepared_ < failed_ && prepared_ == next_) {
                    action = Action::Prepare;
                    index = prepared_;
                    break;
                }
                toCaller_.wait(hold);
            }
        }
        switch (action) {
            case Action::Progress:
                reported = moved;
                if (tasks.progress) tasks.progress(moved);
                break;
            case Action::Settle:
                // No worker changes a volume's state once it has ended.
                if (states_[settled] == State::Done) {
                    tasks.settle(settled);
                    if (++settled == count) return Result::Done;
                    break;
                }
                stopAll();
                if (thrown_[settled]) std::rethrow_exception(thrown_[settled]);
                failed_ = settled;
                return Result::Failed;
            case Action::Prepare: {
                const bool ready = tasks.prepare(index);
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    if (!ready) {
                        states_[index] = State::Failed;
                        if (index < failed_) failed_ = index;
                    }
                    ++prepared_;
                }
                toWorkers_.notify_one();
                break;
            }
        }
    }
}

} // namespace zrk
