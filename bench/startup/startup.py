#!/usr/bin/python3
"""Start-up time: "zormos -h" beside /bin/true.

    startup.py ZORMOS [ROUNDS]

Each round starts both as new processes (posix_spawn, output to
/dev/null), one after the other, all on one processor (bench/cpu.py); the
minimum and median of their wall times and the medians of their minor page
faults are printed with their ratios, and the write calls of one run of
each when strace is there. Ends with the summary line of the target
(start-up <= 1.3 x /bin/true, by the minimums).
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import cpu  # noqa: E402

TARGET = 1.3


def main(argv):
    zormos = os.path.abspath(argv[1])
    rounds = int(argv[2]) if len(argv) > 2 else 400
    progs = [["/bin/true"], [zormos, "-h"]]
    if cpu.pin() is None:
        return 1
    null = os.open(os.devnull, os.O_WRONLY)
    times = [[], []]
    faults = [[], []]
    for _ in range(rounds):
        for k, cmd in enumerate(progs):
            t = time.perf_counter()
            pid = os.posix_spawn(cmd[0], cmd, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
            _, status, usage = os.wait4(pid, 0)
            times[k].append(time.perf_counter() - t)
            faults[k].append(usage.ru_minflt)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit("%s failed" % " ".join(cmd))
    writes = ["-", "-"]
    if shutil.which("strace"):
        for k, cmd in enumerate(progs):
            p = subprocess.run(["strace", "-f", "-c", "-e", "trace=write"] + cmd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
            calls = [line.split()[3] for line in p.stderr.decode().splitlines() if line.strip().endswith(" write")]
            writes[k] = calls[0] if calls else "0"
    t, z = min(times[0]), min(times[1])
    tm, zm = statistics.median(times[0]), statistics.median(times[1])
    ft, fz = statistics.median(faults[0]), statistics.median(faults[1])
    print("case | ours | reference | ratio | what is compared")
    print("start-up | %.3f ms (median %.3f), %d page faults, %s writes | %.3f ms (median %.3f), %d page faults, "
          "%s writes | %.3g (median %.3g) | zormos -h beside /bin/true, new processes in turn, %d of each"
          % (z * 1e3, zm * 1e3, fz, writes[1], t * 1e3, tm * 1e3, ft, writes[0], z / t, zm / tm, rounds))
    print("summary: start-up | zormos -h %.3f ms (median %.3f), %d page faults | /bin/true %.3f ms (median %.3f), "
          "%d page faults | %.3g | <= 1.3 x /bin/true | %s"
          % (z * 1e3, zm * 1e3, fz, t * 1e3, tm * 1e3, ft, z / t, "yes" if z <= TARGET * t else "no"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
