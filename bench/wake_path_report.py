"""Reads syscall traces of bench/wake_path and prints, per program, where an answer's time goes
between the wake-up (the wait's return) and the terminal write: trimmed means in microseconds
over every wake-up that read the line and wrote to the terminal before waiting again."""
import re
import sys

WAITS = ("sys_epoll_wait", "sys_pselect6")
EVENT = re.compile(r"-(\d+)\s+\[\d+\]\s+\S+\s+([\d.]+): (sys_\w+)(\(| ->)(.*)")


def trimmed_mean(values):
    values = sorted(values)
    cut = len(values) // 10
    kept = values[cut:len(values) - cut] if len(values) > 10 else values
    return sum(kept) / len(kept)


def passes(events):
    """(wake to read, read, read to write) for each wake-up that read and then wrote fd 1."""
    i = 0
    while i < len(events):
        at, name, kind, args = events[i]
        i += 1
        if name not in WAITS or kind != "exit":
            continue
        read = read_done = write = None
        while i < len(events):
            t, n, k, a = events[i]
            if n in WAITS and k == "enter":
                break
            if n == "sys_read" and k == "enter" and read is None:
                read = t
            elif n == "sys_read" and k == "exit" and read is not None and read_done is None:
                read_done = t
            elif n == "sys_write" and k == "enter" and write is None and a.startswith("fd: 1,"):
                write = t
            i += 1
        if None not in (read, read_done, write) and at < read < read_done <= write:
            yield read - at, read_done - read, write - read_done


def main(args):
    programs = {}
    traces = []
    for arg in args:
        label, value = arg.split("=", 1)
        if value.isdigit():
            programs[value] = label
        else:
            traces.append((label, value))
    for label, path in traces:
        by_pid = {}
        with open(path) as trace:
            for line in trace:
                m = EVENT.search(line)
                if m and m.group(1) in programs:
                    pid, at, name, kind, rest = m.groups()
                    by_pid.setdefault(pid, []).append(
                        (float(at) * 1e6, name, "exit" if kind == " ->" else "enter", rest))
        print(f"{label}: us from the wake-up (trimmed means)")
        print(f"  {'program':9} {'passes':>6} {'to read':>8} {'read':>6} {'to write':>9} {'total':>6}")
        for pid, name in programs.items():
            found = list(passes(by_pid.get(pid, [])))
            if not found:
                print(f"  {name:9} {'-':>6}")
                continue
            cols = [trimmed_mean([p[c] for p in found]) for c in range(3)]
            total = trimmed_mean([sum(p) for p in found])
            print(f"  {name:9} {len(found):6} {cols[0]:8.2f} {cols[1]:6.2f} {cols[2]:9.2f} {total:6.2f}")


if __name__ == "__main__":
    main(sys.argv[1:])
