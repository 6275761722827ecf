// Throughput in processor time, the measure the timing programs share.
#pragma once

#include <cstddef>

#include "cpu_clock.h"

// Best MB/s of three runs of at least `minSeconds` each; `step` processes `bytes` bytes.
template <class Step>
double megabytesPerSecond(size_t bytes, Step step, double minSeconds = 0.4) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        size_t done = 0;
        const double start = processCpuSeconds();
        double seconds = 0;
        // Reading the clock can cost a system call (under Wine, a server round trip):
        // read it only after batches that grow to a sizeable fraction of the run.
        size_t batch = 1;
        do {
            for (size_t i = 0; i < batch; ++i) step();
            done += bytes * batch;
            seconds = processCpuSeconds() - start;
            if (seconds < 0.05) batch *= 2;
        } while (seconds < minSeconds);
        if (done / seconds / 1e6 > best) best = done / seconds / 1e6;
    }
    return best;
}
