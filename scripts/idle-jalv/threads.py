"""Measures a process at rest over a number of seconds: its resident memory, its CPU share of one
core and, per thread, its wakeups per second (voluntary and involuntary context switches, read
from /proc/PID/task/*/status before and after) and its CPU share (from /proc/PID/task/*/stat,
in clock ticks of 10 ms, so a share under about 0.1 % over 10 s reads as 0).

Usage: threads.py PID SECONDS LABEL
"""
import os
import sys
import time


def read_threads(pid):
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            switches = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if "ctxt_switches" in line:
                        switches += int(line.split()[-1])
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            threads[tid] = (name, switches, int(fields[11]) + int(fields[12]))
        except FileNotFoundError:
            pass
    return threads


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def rss_mb(pid):
    """The whole resident set and the part of it that is JACK's shared memory (the server's
    segments every client maps, whose size follows the server's port limit, not the plug-in)."""
    total = jack = 0
    name = ""
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if fields and "-" in fields[0] and not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else ""
            elif fields and fields[0] == "Rss:":
                total += int(fields[1])
                if name.startswith("/dev/shm/jack"):
                    jack += int(fields[1])
    return total / 1024.0, jack / 1024.0


def main():
    pid, seconds, label = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    hz = os.sysconf("SC_CLK_TCK")
    before, ticks_before, t0 = read_threads(pid), cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    after, ticks_after, t1 = read_threads(pid), cpu_ticks(pid), time.monotonic()
    elapsed = t1 - t0
    cpu = 100.0 * (ticks_after - ticks_before) / hz / elapsed
    total, jack = rss_mb(pid)
    print("%s: RSS %.1f MB (%.1f MB of it JACK's shared memory, %.1f MB the rest), CPU %.2f %% of a core over %.0f s"
          % (label, total, jack, total - jack, cpu, elapsed))
    rows = []
    for tid, (name, switches, ticks) in after.items():
        _, start, ticks_start = before.get(tid, (name, 0, 0))
        rows.append(((switches - start) / elapsed, tid, name, 100.0 * (ticks - ticks_start) / hz / elapsed))
    for rate, tid, name, share in sorted(rows, reverse=True):
        print("  thread %-7s %-16s %7.1f wakeups/s %6.2f %% CPU" % (tid, name, rate, share))


if __name__ == "__main__":
    main()
