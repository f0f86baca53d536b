"""The workflow on a Slurm cluster, through the profile in workflow/slurm/:
a single-node Slurm started on this machine for the test, the shipped
config's five states built through sbatch, every output equal to a local
run's. Skipped, with the reason, where the daemons cannot be started.

    slurm_test.py SOURCE_DIR BUILD_DIR
"""

import filecmp
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from slurm_cluster import SlurmCluster, Unavailable  # noqa: E402
from support import Workdir, shipped_config, station_folder  # noqa: E402


def tree(folder):
    """The files under FOLDER, relative to it."""
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files)


class SlurmRun(unittest.TestCase):
    def test_outputs_equal_the_local_runs(self):
        shipped = shipped_config()
        regions = [{**r, "stations": station_folder(r)} for r in shipped.pop("regions")]
        options = {key: shipped[key] for key in ("regionseries", "min_coverage")}
        local, cluster_run = Workdir("workflow-local-"), Workdir("workflow-slurm-")
        try:
            with SlurmCluster() as cluster:
                cluster_run.write_config(regions, **options)
                cluster_run.snakemake("--profile", os.path.join(support.SOURCE_DIR, "workflow", "slurm"),
                                      env=cluster.env, check=True)
            # The profile groups each region's jobs into one Slurm job, which
            # leaves one log; the index is a local job.
            jobs = glob.glob(os.path.join(cluster_run.path, ".snakemake", "log", "slurm-*.log"))
            self.assertEqual(len(jobs), len(regions))

            local.write_config(regions, **options)
            local.snakemake("-j", "2", check=True)
            files = tree(local.out)
            self.assertEqual(tree(cluster_run.out), files)
            self.assertGreater(len(files), 3 * len(regions))
            _, differ, errors = filecmp.cmpfiles(local.out, cluster_run.out, files, shallow=False)
            self.assertEqual(differ + errors, [])
        except Unavailable as reason:
            self.skipTest(f"no single-node Slurm here: {reason}")
        finally:
            local.remove()
            cluster_run.remove()


if __name__ == "__main__":
    support.main()
