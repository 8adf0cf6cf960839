#!/usr/bin/python3
"""The processor both sides of a benchmark run on.

    cpu.py [SECONDS]

prints the processor that was least busy over the last SECONDS (half a
second), of those this process may run on: bench/run.sh names it to each
benchmark in ZOR_BENCH_CPU. The benchmarks written in Python import pin()
from here, the C++ ones have bench::pin() (bench/bench_util.h): both
sides of a comparison, taken in turn on one processor, meet the same load,
so that another program busy on the machine slows both alike instead of
deciding the ratio.
"""
import os
import sys
import time


def idle_times():
    """Idle and total clock ticks per processor number."""
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            w = line.split()
            if not w[0].startswith("cpu") or w[0] == "cpu":
                continue
            ticks = [int(x) for x in w[1:]]
            # idle, and waiting for input or output
            out[int(w[0][3:])] = (ticks[3] + ticks[4], sum(ticks))
    return out


def least_busy(seconds=0.5):
    """The processor of those allowed that was idle longest over `seconds`."""
    allowed = sorted(os.sched_getaffinity(0))
    try:
        before = idle_times()
        time.sleep(seconds)
        after = idle_times()
    except (OSError, ValueError, IndexError):
        return allowed[0]

    def idle_share(cpu):
        if cpu not in before or cpu not in after:
            return -1.0
        total = after[cpu][1] - before[cpu][1]
        return (after[cpu][0] - before[cpu][0]) / total if total > 0 else 1.0

    return max(allowed, key=idle_share)


def current():
    """The processor this process runs on now (field 39 of its stat)."""
    with open("/proc/self/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[36])


def pin():
    """Keeps this process, and every process it starts from here on, to
    ZOR_BENCH_CPU of the environment, else to the processor it runs on
    now. Prints it; returns it, or None when it cannot be kept to."""
    given = os.environ.get("ZOR_BENCH_CPU", "")
    cpu = int(given) if given else current()
    try:
        os.sched_setaffinity(0, {cpu})
    except (OSError, ValueError):
        print("both sides unpinned: processor %d cannot be kept to" % cpu, flush=True)
        return None
    print("both sides pinned to processor %d, taken in turn" % cpu, flush=True)
    return cpu


if __name__ == "__main__":
    print(least_busy(float(sys.argv[1]) if len(sys.argv) > 1 else 0.5))
