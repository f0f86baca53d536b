"""The workflow on one machine, over the five states of the shipped config:
every region built by the suite's own programs, the index of all regions in
a browser, and only what changed rebuilt.

    local_test.py SOURCE_DIR BUILD_DIR
"""

import csv
import html
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import Workdir, index_rows, shipped_config, station_folder  # noqa: E402

REGION_FILES = ("series.daily", "stations.txt", "status.csv", "index.html")


def program(name):
    return os.path.join(support.BUILD_DIR, name)


class FiveStates(unittest.TestCase):
    """One run of the shipped config's regions, on copies of their station
    files that the incremental test may touch."""

    @classmethod
    def setUpClass(cls):
        cls.work = Workdir("workflow-five-")
        shipped = shipped_config()
        cls.regions = []
        for region in shipped.pop("regions"):
            copy = os.path.join(cls.work.path, "stations", region["code"])
            shutil.copytree(station_folder(region), copy)
            cls.regions.append({**region, "stations": copy})
        cls.options = {key: shipped[key] for key in ("regionseries", "min_coverage")}
        cls.work.write_config(cls.regions, **cls.options)
        cls.work.snakemake("-j", "2", "--keep-going", check=True)

    @classmethod
    def tearDownClass(cls):
        cls.work.remove()

    def test_every_region_built_and_linked_from_the_index(self):
        for region in self.regions:
            for name in REGION_FILES:
                with self.subTest(region=region["code"], file=name):
                    self.assertGreater(os.path.getsize(self.work.region_file(region["code"], name)), 0)
        rows = index_rows(os.path.join(self.work.out, "index.html"))
        self.assertEqual([row["attrs"]["data-code"] for row in rows], [r["code"] for r in self.regions])
        for row, region in zip(rows, self.regions):
            with self.subTest(region=region["code"]):
                self.assertEqual(row["attrs"]["data-state"], "built")
                self.assertEqual(row["cells"][0]["text"], region["name"])
                self.assertEqual(row["links"][0], region["code"] + "/index.html")
                for link in row["links"]:
                    self.assertTrue(os.path.isfile(os.path.join(self.work.out, link)), link)
                with open(self.work.region_file(region["code"], "index.html"), encoding="utf-8") as page:
                    headline = re.search(r'<p id="headline"[^>]*>(.*?)</p>', page.read()).group(1)
                self.assertEqual(row["cells"][2]["text"], html.unescape(headline))
                with open(self.work.region_file(region["code"], "status.csv"), newline="") as f:
                    status = {int(line["days"]): line for line in csv.DictReader(f)}
                self.assertEqual(row["cells"][1]["text"], status[30]["date"])
                for cell, days in zip(row["cells"][3:5], (30, 365)):
                    self.assertEqual(cell["attrs"]["data-days"], str(days))
                    self.assertEqual(cell["attrs"]["data-warm-rank"], status[days]["warm_rank"])
                    self.assertEqual(cell["attrs"]["data-years"], status[days]["years"])
                    self.assertEqual(float(cell["attrs"]["data-sort"]), float(status[days]["percentile"]))

    def test_outputs_are_the_programs_own(self):
        # Georgia's outputs against regionseries, nowreport and rankpage run
        # by hand on the same files with the shipped options: the rules pass
        # every station file, in name order, and change nothing on the way.
        folder = os.path.join(self.work.path, "stations", "GA")
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".dly.gz"))
        self.assertEqual(len(files), 22)
        self.assertEqual(self.options, {"regionseries": [], "min_coverage": 90})
        coverage = ["--min-coverage", "90"]
        stations = os.path.join(self.work.path, "GA-stations.txt")
        series = subprocess.run([program("regionseries"), "--stations", stations, *files],
                                capture_output=True, check=True).stdout
        with open(self.work.region_file("GA", "series.daily"), "rb") as f:
            self.assertEqual(f.read(), series)
        with open(stations, "rb") as mine, open(self.work.region_file("GA", "stations.txt"), "rb") as theirs:
            self.assertEqual(mine.read(), theirs.read())
        status = subprocess.run([program("nowreport"), "--format", "csv", *coverage], input=series,
                                capture_output=True, check=True).stdout
        with open(self.work.region_file("GA", "status.csv"), "rb") as f:
            self.assertEqual(f.read(), status)
        page = os.path.join(self.work.path, "GA.html")
        subprocess.run([program("rankpage"), "--name", "Georgia", "--source",
                        "GHCN-Daily 3.31, the 22 USHCN stations of Georgia", *coverage, page],
                       input=series, check=True, env={**os.environ, "SOURCE_DATE_EPOCH": support.MADE})
        with open(page, "rb") as mine, open(self.work.region_file("GA", "index.html"), "rb") as theirs:
            self.assertEqual(mine.read(), theirs.read())

    def test_only_what_changed_is_rebuilt(self):
        self.assertEqual(self.work.planned_jobs(), [])
        station = os.path.join(self.work.path, "stations", "NY", "USC00300023.dly.gz")
        os.utime(station)
        self.assertEqual(self.work.planned_jobs(),
                         [("all", None), ("index", None), ("page", "NY"), ("series", "NY"), ("status", "NY")])
        self.work.snakemake("-j", "2", check=True)
        self.assertEqual(self.work.planned_jobs(), [])

    def test_index_in_chromium(self):
        browser = Browser.start(self)
        index = os.path.join(self.work.out, "index.html")
        try:
            browser.get("file://" + index)
            rows = browser.find_elements("css selector", "#regions tbody tr")
            self.assertEqual([row.find_element("css selector", "th").text for row in rows],
                             [r["name"] for r in self.regions])
            self.assertEqual(browser.execute_script("return document.documentElement.scrollWidth"),
                             browser.execute_script("return document.documentElement.clientWidth"))
            browser.save_screenshot(os.path.join(support.BUILD_DIR, "workflow-index.png"))

            # The 365-day column's heading sorts by the percentile, then the
            # other way; the rows keep their cells.
            texts = {row.get_attribute("data-code"): row.text for row in rows}
            cells = table_cells(browser)
            self.assertTrue(browser.find_element("id", "sorting").is_displayed())
            heading = browser.find_element("css selector", "#regions thead th:nth-child(5) button")
            for descending in (False, True):
                heading.click()
                rows = browser.find_elements("css selector", "#regions tbody tr")
                keys = [float(row.find_element("css selector", "td[data-days='365']").get_attribute("data-sort"))
                        for row in rows]
                self.assertEqual(keys, sorted(keys, reverse=descending))
                self.assertEqual({row.get_attribute("data-code"): row.text for row in rows}, texts)
            self.assertEqual([entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"], [])
        finally:
            browser.quit()

        # Without JavaScript the table reads the same, in the config's order;
        # on a phone's 390 px the page does not scroll sideways (the table
        # scrolls in its own box).
        browser = Browser.start(self, javascript=False, width=390)
        try:
            browser.get("file://" + index)
            rows = browser.find_elements("css selector", "#regions tbody tr")
            self.assertEqual([row.get_attribute("data-code") for row in rows],
                             [r["code"] for r in self.regions])
            self.assertEqual(browser.find_elements("css selector", "#regions thead button"), [])
            self.assertFalse(browser.find_element("id", "sorting").is_displayed())
            self.assertEqual(table_cells(browser), cells)
            self.assertLessEqual(browser.execute_script("return document.documentElement.scrollWidth"),
                                 browser.execute_script("return document.documentElement.clientWidth"))
        finally:
            browser.quit()


class RegionOptions(unittest.TestCase):
    def test_a_regions_options_reach_its_programs_and_a_change_rebuilds_what_it_touches(self):
        work = Workdir("workflow-options-")
        try:
            files = sorted(os.path.join(support.SOURCE_DIR, "data", "ny_hcn", s + ".dly.gz")
                           for s in ("USC00300023", "USC00300085", "USC00300093", "USC00300183"))
            folder = work.copy_stations("ST", files)
            plain = {"code": "PLAIN", "name": "Plain", "stations": folder}
            based = {"code": "BASED", "name": "Based", "stations": folder, "source": "four stations",
                     "regionseries": ["--base", "1961-1990", "--min-stations", "2"], "min_coverage": 90}
            work.write_config([plain, based], regionseries=["--min-stations", "4"])
            work.snakemake("-j", "2", check=True)
            by_hand = {  # region: the words of regionseries, nowreport and rankpage
                "PLAIN": (["--min-stations", "4"], ["--format", "csv"], ["--name", "Plain"]),
                "BASED": (based["regionseries"], ["--format", "csv", "--min-coverage", "90"],
                          ["--name", "Based", "--source", "four stations", "--min-coverage", "90"]),
            }
            made = {**os.environ, "SOURCE_DATE_EPOCH": support.MADE}
            for code, (series_words, status_words, page_words) in by_hand.items():
                with self.subTest(region=code):
                    series = subprocess.run([program("regionseries"), *series_words, *files],
                                            capture_output=True, check=True).stdout
                    status = subprocess.run([program("nowreport"), *status_words], input=series,
                                            capture_output=True, check=True).stdout
                    page = os.path.join(work.path, code + ".html")
                    subprocess.run([program("rankpage"), *page_words, page], input=series, env=made, check=True)
                    for name, expected in (("series.daily", series), ("status.csv", status)):
                        with open(work.region_file(code, name), "rb") as f:
                            self.assertEqual(f.read(), expected, name)
                    with open(page, "rb") as mine, open(work.region_file(code, "index.html"), "rb") as theirs:
                        self.assertEqual(mine.read(), theirs.read())

            # The coverage of one region: its status and page again, not its series.
            based["min_coverage"] = 80
            work.write_config([plain, based], regionseries=["--min-stations", "4"])
            self.assertEqual(work.planned_jobs(),
                             [("all", None), ("index", None), ("page", "BASED"), ("status", "BASED")])
            # Its series options: all of that region.
            based["regionseries"] = ["--base", "1971-2000"]
            work.write_config([plain, based], regionseries=["--min-stations", "4"])
            self.assertEqual(work.planned_jobs(), [("all", None), ("index", None), ("page", "BASED"),
                                                   ("series", "BASED"), ("status", "BASED")])
        finally:
            work.remove()


def table_cells(browser):
    """The text of every cell of the index's table, row by row."""
    return [[" ".join(cell.get_attribute("textContent").split())
             for cell in row.find_elements("css selector", "th, td")]
            for row in browser.find_elements("css selector", "#regions tbody tr")]


class Browser:
    @staticmethod
    def start(test, javascript=True, width=1280):
        """Headless Chromium through chromedriver, or the test skipped with the reason."""
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError:
            test.skipTest("no selenium for python3 (Debian python3-selenium)")
        for path in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
            if not os.path.exists(path):
                test.skipTest(f"no {path} (Debian chromium and chromium-driver)")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--window-size={width},900"):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if not javascript:
            options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class ShippedConfig(unittest.TestCase):
    def test_folders_resolve_from_the_repository_wherever_snakemake_starts(self):
        # The shipped config as it is, from a scratch folder: every region's
        # stations are found (the repository's data/ and ../shared beside it).
        work = Workdir("workflow-shipped-")
        try:
            run = subprocess.run(["snakemake", "-s", support.snakefile(), "--dry-run", "--config",
                                  f"out={work.out}", f"bin={support.BUILD_DIR}"],
                                 cwd=work.path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            series = [code for rule, code in support.planned_jobs(run.stdout) if rule == "series"]
            self.assertEqual(sorted(series), ["GA", "MN", "NY", "TX", "WA"])
        finally:
            work.remove()


class RankWords(unittest.TestCase):
    def test_from_the_nearer_end_warm_on_a_tie(self):
        sys.path.insert(0, os.path.join(support.SOURCE_DIR, "workflow", "scripts"))
        from regions_index import rank_words
        cases = [  # years, cold rank, words
            (131, 131, "warmest of 131"), (131, 1, "coldest of 131"), (131, 130, "2nd warmest of 131"),
            (131, 66, "66th warmest of 131"),  # the middle of an odd count: a tie
            (130, 65, "65th coldest of 130"), (130, 66, "65th warmest of 130"),
            (131, 120, "12th warmest of 131"), (131, 121, "11th warmest of 131"),
            (131, 109, "23rd warmest of 131"), (131, 110, "22nd warmest of 131"),
            (131, 111, "21st warmest of 131"), (131, 113, "19th warmest of 131"),
            (300, 190, "111th warmest of 300"), (300, 200, "101st warmest of 300"),
        ]
        for years, cold, words in cases:
            with self.subTest(years=years, cold=cold):
                self.assertEqual(rank_words({"years": years, "cold_rank": cold, "warm_rank": years + 1 - cold}),
                                 words)
        # A period whose own year does not count has no rank in the status.
        self.assertEqual(rank_words({"years": 130, "cold_rank": None, "warm_rank": None}), "not ranked")
        self.assertEqual(rank_words({"years": 0, "cold_rank": None, "warm_rank": None}), "not ranked")


if __name__ == "__main__":
    support.main()
