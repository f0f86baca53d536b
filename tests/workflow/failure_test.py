"""The workflow when a region cannot be built: a damaged station file fails
that region's jobs with the program's own message, the other regions are
built and the index marks the failed one; and configs that cannot work are
refused before any job runs, naming what is wrong.

    failure_test.py SOURCE_DIR BUILD_DIR
"""

import gzip
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import Workdir, index_rows  # noqa: E402

# Four New York stations that report through most of the record: enough for
# regionseries' three stations a day.
STATIONS = ("USC00300023", "USC00300085", "USC00300093", "USC00300183")


def ny_station(name):
    return os.path.join(support.SOURCE_DIR, "data", "ny_hcn", name + ".dly.gz")


class DamagedStationFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Workdir("workflow-failure-")
        files = [ny_station(s) for s in STATIONS]
        good = cls.work.copy_stations("GOOD", files)
        cls.bad_folder = cls.work.copy_stations("BAD", files[1:])
        # The first station's file with a letter in a value of its fifth line.
        with gzip.open(files[0], "rt") as f:
            lines = f.readlines()
        lines[4] = lines[4][:25] + "x" + lines[4][26:]
        cls.damaged = os.path.join(cls.bad_folder, STATIONS[0] + ".dly")
        with open(cls.damaged, "w") as f:
            f.writelines(lines)
        cls.work.write_config([{"code": "GOOD", "name": "Good region", "stations": good},
                               {"code": "BAD", "name": "Damaged <region>", "stations": cls.bad_folder}])
        cls.first_run = cls.work.snakemake("-j", "2", "--keep-going", check=False)

    @classmethod
    def tearDownClass(cls):
        cls.work.remove()

    def test_the_region_fails_with_the_programs_message_the_rest_is_built_and_mended_it_builds(self):
        self.assertNotEqual(self.first_run.returncode, 0)
        message = [line for line in self.first_run.stdout.splitlines() if line.startswith("regionseries: ")]
        self.assertEqual(len(message), 1, self.first_run.stdout)
        self.assertIn(f"{self.damaged}, line 5, columns ", message[0])
        self.assertIn("Error in rule series:", self.first_run.stdout)
        for name in ("series.daily", "stations.txt", "status.csv", "index.html"):
            self.assertTrue(os.path.isfile(self.work.region_file("GOOD", name)), name)
            self.assertFalse(os.path.exists(self.work.region_file("BAD", name)), name)

        good, bad = index_rows(os.path.join(self.work.out, "index.html"))
        self.assertEqual(good["attrs"]["data-state"], "built")
        self.assertEqual(bad["attrs"], {"id": "region-BAD", "class": "failed", "data-code": "BAD",
                                        "data-state": "failed"})
        self.assertEqual([cell["text"] for cell in bad["cells"]],
                         ["Damaged <region>", " ".join(message[0].split()), "failed"])
        self.assertEqual(bad["links"], [])

        # Mended, the region alone is built again.
        with gzip.open(ny_station(STATIONS[0]), "rt") as f, open(self.damaged, "w") as out:
            out.write(f.read())
        self.assertEqual(self.work.planned_jobs(),
                         [("all", None), ("index", None), ("page", "BAD"), ("series", "BAD"), ("status", "BAD")])
        self.work.snakemake("-j", "2", check=True)
        rows = index_rows(os.path.join(self.work.out, "index.html"))
        self.assertEqual([row["attrs"]["data-state"] for row in rows], ["built", "built"])


class RefusedConfig(unittest.TestCase):
    def test_a_config_that_cannot_work_is_refused_before_any_job(self):
        work = Workdir("workflow-config-")
        try:
            folder = work.copy_stations("ONE", [ny_station(s) for s in STATIONS])
            empty = os.path.join(work.path, "empty")
            os.mkdir(empty)
            one = {"code": "ONE", "name": "One", "stations": folder}
            cases = [  # regions, other entries, what the message says
                ([one, {**one, "name": "Again"}], {}, "region ONE is listed twice"),
                ([{**one, "stations": empty}], {}, f"region ONE: no station file in {empty}"),
                ([{**one, "stations": [folder + "/*.dly.gz", folder + "/nothing*.dly"]}], {},
                 f"region ONE: no station file {folder}/nothing*.dly"),
                ([{**one, "code": "a/b"}], {}, "'a/b' does not match"),
                ([one], {"min_coverage": 101}, "101 is greater than the maximum of 100"),
                ([{**one, "colour": "red"}], {}, "Additional properties are not allowed ('colour'"),
                ([one], {"bin": work.path}, f"no program {work.path}/regionseries"),
            ]
            if not shutil.which("regionseries"):  # an installed suite would be found
                cases.append(([one], {"bin": ""}, "no program regionseries on PATH"))
            for regions, entries, message in cases:
                with self.subTest(message=message):
                    work.write_config(regions, **entries)
                    run = work.snakemake("--dry-run", check=False)
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn(message, run.stdout)
                    self.assertFalse(os.path.exists(work.out))
        finally:
            work.remove()


if __name__ == "__main__":
    support.main()
