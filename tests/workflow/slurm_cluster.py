"""A single-node Slurm cluster on this machine, for the workflow's tests.

    with SlurmCluster() as cluster:
        subprocess.run(["sbatch", ...], env=cluster.env)

munged, slurmctld and slurmd run in the foreground as children of the test,
with a munge key, socket, Slurm configuration, state and logs of their own
in a scratch folder and ports that were free, so they meet no other Slurm or munge
of the machine; leaving the block stops them by their process ids.
Where a daemon cannot be started (no packages, not root, a daemon that
does not come up), entering raises Unavailable with the reason.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import time

START_SECONDS = 30


class Unavailable(Exception):
    pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SlurmCluster:
    def __init__(self):
        self.folder = None
        self.processes = []
        self.env = dict(os.environ)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        for program in ("munged", "munge", "unmunge", "slurmctld", "slurmd", "sinfo", "sbatch"):
            if not shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin"):
                raise Unavailable(f"no {program} (Debian packages slurm-wlm and munge)")
        if os.geteuid() != 0:
            raise Unavailable("slurmd runs jobs as their users and must be started as root")
        # munged wants every folder above its socket open to all.
        self.folder = tempfile.mkdtemp(prefix="slurm-", dir=os.environ.get("TMPDIR"))
        os.chmod(self.folder, 0o755)
        for sub in ("munge", "state", "spool", "log"):
            os.mkdir(self.path(sub), mode=0o755)
        self.start_munge()
        self.write_config()
        self.spawn("slurmctld", ["slurmctld", "-D", "-f", self.conf])
        self.spawn("slurmd", ["slurmd", "-D", "-f", self.conf, "-N", self.node])
        self.wait_for_idle_node()

    def start_munge(self):
        key = self.path("munge", "munge.key")
        with open(key, "wb") as out:
            out.write(os.urandom(1024))
        os.chmod(key, 0o400)
        self.socket = self.path("munge", "munge.socket")
        self.spawn("munged", ["munged", "--foreground", f"--key-file={key}", f"--socket={self.socket}",
                              f"--pid-file={self.path('munge', 'munged.pid')}",
                              f"--log-file={self.path('log', 'munged.log')}",
                              f"--seed-file={self.path('munge', 'munged.seed')}"])
        deadline = time.monotonic() + START_SECONDS
        while True:
            check = subprocess.run(f"munge -S {self.socket} -n | unmunge -S {self.socket}", shell=True,
                                   capture_output=True, text=True)
            if check.returncode == 0:
                return
            if time.monotonic() > deadline or self.processes[-1][1].poll() is not None:
                raise Unavailable(f"munged did not start: {self.log_tail('munged.log')}")
            time.sleep(0.2)

    def write_config(self):
        self.node = socket.gethostname().split(".")[0]
        self.conf = self.path("slurm.conf")
        with open(self.conf, "w") as out:
            out.write(f"""ClusterName=workflowtest
SlurmctldHost={self.node}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={self.socket}
SlurmUser=root
SlurmdUser=root
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
StateSaveLocation={self.path('state')}
SlurmdSpoolDir={self.path('spool')}
SlurmctldPidFile={self.path('slurmctld.pid')}
SlurmdPidFile={self.path('slurmd.pid')}
SlurmctldLogFile={self.path('log', 'slurmctld.log')}
SlurmdLogFile={self.path('log', 'slurmd.log')}
NodeName={self.node} NodeAddr=127.0.0.1 CPUs=2 RealMemory=4000 State=UNKNOWN
PartitionName=test Nodes={self.node} Default=YES MaxTime=INFINITE State=UP
""")
        self.env["SLURM_CONF"] = self.conf
        self.env.setdefault("USER", "root")  # Snakemake's Slurm code reads it

    def spawn(self, name, words):
        log = open(self.path("log", name + ".out"), "w")
        process = subprocess.Popen(words, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   env=self.env if name != "munged" else None)
        log.close()
        self.processes.append((name, process))

    def wait_for_idle_node(self):
        deadline = time.monotonic() + START_SECONDS
        while True:
            info = subprocess.run(["sinfo", "--noheader", "--format=%t"], env=self.env,
                                  capture_output=True, text=True)
            if info.returncode == 0 and info.stdout.strip() == "idle":
                return
            for name, process in self.processes:
                if process.poll() is not None:
                    raise Unavailable(f"{name} stopped with status {process.returncode}: "
                                      f"{self.log_tail(name + '.out') or self.log_tail(name + '.log')}")
            if time.monotonic() > deadline:
                raise Unavailable(f"the node is not idle after {START_SECONDS} s: "
                                  f"{(info.stdout + info.stderr).strip()}")
            time.sleep(0.5)

    def log_tail(self, name):
        try:
            with open(self.path("log", name), errors="replace") as log:
                lines = [line.strip() for line in log if line.strip()]
            return lines[-1] if lines else ""
        except OSError:
            return ""

    def stop(self):
        """Stops the daemons it started, the last started first."""
        while self.processes:
            name, process = self.processes.pop()
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
