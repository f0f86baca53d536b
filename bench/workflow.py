#!/usr/bin/python3
"""Times the workflow on the five states of workflow/config.yaml and prints
where the time goes: the wall time of a whole run with -j 2, its jobs, the
CPU seconds of each region's programs (each program run through a wrapper
that notes its CPU time), what Snakemake itself spends, and the cost of a
run with nothing to do and of one with a single station file touched. With
--slurm, the same whole run again through the profile in workflow/slurm/ on
a single-node Slurm that it starts (as the workflow's test does), as root.
With --stations N, also a run of N regions of one station each (the station
files of the five states in turn, --min-stations 1), and a dry run of
10 x N such regions, to show what grows with the number of regions.

    bench/workflow.py [--build DIR] [--runs N] [--slurm] [--stations N]

Prints the machine's load average before and after: the figures are only
as quiet as the machine was.
"""

import argparse
import glob
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import yaml

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "workflow"))
PROGRAMS = ("regionseries", "nowreport", "rankpage")

# Runs the real program, noting "PROGRAM CPU-SECONDS WALL-SECONDS REGION" in
# the log; the region is the folder of the output named on the command line
# or on standard output.
WRAPPER = """#!/usr/bin/env bash
out=$(readlink /proc/$$/fd/1)
region=$(basename "$(dirname "$out")")
for word in "$@"; do case "$word" in */out/*/*) region=$(basename "$(dirname "$word")");; esac; done
TIMEFORMAT="{name} %U %S %R $region"
{{ time {real} "$@" 2>&3 3>&-; }} 3>&2 2>> {log}
"""


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


class Bench:
    def __init__(self, build):
        self.folder = tempfile.mkdtemp(prefix="bench-workflow-")
        self.log = os.path.join(self.folder, "programs.log")
        wrappers = os.path.join(self.folder, "bin")
        os.mkdir(wrappers)
        for name in PROGRAMS:
            real = os.path.join(os.path.abspath(build), name)
            if os.path.exists(real):
                path = os.path.join(wrappers, name)
                with open(path, "w") as f:
                    f.write(WRAPPER.format(name=name, real=real, log=self.log))
                os.chmod(path, 0o755)
        with open(os.path.join(SOURCE, "workflow", "config.yaml")) as f:
            config = yaml.safe_load(f)
        for region in config["regions"]:
            region["stations"] = os.path.normpath(os.path.join(SOURCE, region["stations"]))
        config["bin"] = wrappers
        self.config = config
        self.regions = config["regions"]

    def snakemake(self, workdir, *words, env=None, check=True):
        """Runs Snakemake with its outputs in WORKDIR/out; returns its wall
        and CPU seconds (with every child's)."""
        os.makedirs(workdir, exist_ok=True)
        config = os.path.join(workdir, "config.yaml")
        with open(config, "w") as f:
            yaml.safe_dump({**self.config, "out": os.path.join(workdir, "out")}, f)
        cpu, start = cpu_of_children(), time.monotonic()
        subprocess.run(["snakemake", "-s", os.path.join(SOURCE, "workflow", "Snakefile"), "--directory", workdir,
                        "--configfile", config, "--quiet", *words], check=check, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.monotonic() - start, cpu_of_children() - cpu

    def programs(self):
        """The programs' runs noted since the last call: (program, cpu, wall, region)."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            runs = [line.split() for line in f if line.strip()]
        os.unlink(self.log)
        return [(name, float(user) + float(sys_), float(wall), region) for name, user, sys_, wall, region in runs]


def station_count(region):
    return sum(1 for f in os.listdir(region["stations"]) if re.search(r"\.(dly|csv)(\.gz)?$", f))


def single_stations(bench, count):
    files = sorted(f for region in bench.regions for f in glob.glob(os.path.join(region["stations"], "*.dly*")))
    regions = [{"code": f"S{n:05d}", "name": f"Station {os.path.basename(files[n % len(files)])[:11]}",
                "stations": [files[n % len(files)]]} for n in range(10 * count)]
    bench.config.update(regionseries=["--min-stations", "1"])
    bench.regions = regions[:count]
    bench.config["regions"] = bench.regions
    wall, cpu = bench.snakemake(os.path.join(bench.folder, "stations"), "-j", "2", "--keep-going", check=False)
    programs = bench.programs()
    with open(os.path.join(bench.folder, "stations", "out", "index.html")) as f:
        failed = f.read().count('data-state="failed"')
    program_cpu = sum(r[1] for r in programs)
    print(f"{count} single-station regions ({failed} failed: a station without a normal), -j 2: wall {wall:.1f} s, CPU {cpu:.1f} s, of which the programs "
          f"{program_cpu:.1f} s; per region: CPU {cpu / count:.3f} s, " + ", ".join(
              f"{p} {sum(r[1] for r in programs if r[0] == p) / count:.3f} s" for p in PROGRAMS))
    for n in (count, 10 * count):
        bench.regions = regions[:n]
        bench.config["regions"] = bench.regions
        wall, cpu = bench.snakemake(os.path.join(bench.folder, f"dag{n}"), "--dry-run")
        print(f"dry run of {n} single-station regions ({3 * n + 2} jobs): wall {wall:.1f} s, CPU {cpu:.1f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--slurm", action="store_true")
    parser.add_argument("--stations", type=int, default=0)
    args = parser.parse_args()
    bench = Bench(args.build)
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the start")

    walls, cpus, runs = [], [], []
    for n in range(args.runs):
        workdir = os.path.join(bench.folder, f"run{n}")
        wall, cpu = bench.snakemake(workdir, "-j", "2")
        walls.append(wall)
        cpus.append(cpu)
        runs.append(bench.programs())
    programs = runs[len(runs) // 2]
    program_cpu = statistics.median(sum(r[1] for r in run) for run in runs)
    print(f"whole run, -j 2, {len(bench.regions)} regions, {len(programs)} program jobs and the index: "
          f"wall {statistics.median(walls):.2f} s (of {args.runs}: {min(walls):.2f} to {max(walls):.2f}), "
          f"CPU {statistics.median(cpus):.2f} s, of which the programs {program_cpu:.2f} s")
    print("per region, CPU seconds of each program (median run):")
    print(f"  {'region':8}{'stations':>9}" + "".join(f"{p:>14}" for p in PROGRAMS) + f"{'all':>10}")
    for region in bench.regions:
        code = region["code"]
        by_program = {p: sum(r[1] for r in programs if r[0] == p and r[3] == code) for p in PROGRAMS}
        print(f"  {code:8}{station_count(region):>9}" + "".join(f"{by_program[p]:>14.3f}" for p in PROGRAMS)
              + f"{sum(by_program.values()):>10.3f}")

    workdir = os.path.join(bench.folder, "run0")
    wall, cpu = bench.snakemake(workdir, "-j", "2")
    print(f"run with nothing to do: wall {wall:.2f} s, CPU {cpu:.2f} s (Snakemake reading the DAG)")
    touched = os.path.join(bench.folder, "touched")
    shutil.copytree(bench.regions[0]["stations"], touched)
    bench.regions[0]["stations"] = touched
    bench.snakemake(workdir, "-j", "2")
    bench.programs()
    os.utime(os.path.join(touched, sorted(os.listdir(touched))[0]))
    wall, cpu = bench.snakemake(workdir, "-j", "2")
    print(f"run with one station file of {bench.regions[0]['code']} touched: wall {wall:.2f} s, CPU {cpu:.2f} s, "
          f"jobs {len(bench.programs())} programs and the index")

    if args.slurm:
        from slurm_cluster import SlurmCluster, Unavailable
        try:
            with SlurmCluster() as cluster:
                wall, _ = bench.snakemake(os.path.join(bench.folder, "slurm"), "--profile",
                                          os.path.join(SOURCE, "workflow", "slurm"), env=cluster.env)
            jobs = bench.programs()
            submitted = glob.glob(os.path.join(bench.folder, "slurm", ".snakemake", "log", "slurm-*.log"))
            print(f"whole run on a single-node Slurm (2 cores): wall {wall:.2f} s, {len(jobs)} program jobs in "
                  f"{len(submitted)} Slurm jobs, the programs' CPU {sum(r[1] for r in jobs):.2f} s"
                  + (" (CI=true: Snakemake looks at its cluster jobs every second, not every 10)"
                     if os.environ.get("CI") == "true" else ""))
        except Unavailable as reason:
            print(f"no Slurm run: {reason}")
    if args.stations:
        single_stations(bench, args.stations)
    print(f"load average {os.getloadavg()[0]:.2f} at the end")
    shutil.rmtree(bench.folder, ignore_errors=True)


if __name__ == "__main__":
    main()
