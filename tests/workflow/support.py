"""What the workflow's tests share: where the sources and the built programs
are, running Snakemake on a config of the test's own, reading which jobs it
plans, and reading the index page.

Each test script takes the source tree and the build directory as its first
two arguments (the rest go to unittest) and ends with status 77, which ctest
counts as skipped, where Snakemake is not installed.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from html.parser import HTMLParser

import yaml

SKIPPED = 77
SOURCE_DIR = BUILD_DIR = None
# The time every page says it was made, so that pages of two runs compare
# byte for byte.
MADE = "1767225600"


def main():
    global SOURCE_DIR, BUILD_DIR
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} SOURCE_DIR BUILD_DIR [unittest options]")
    SOURCE_DIR, BUILD_DIR = (os.path.abspath(p) for p in sys.argv[1:3])
    if not shutil.which("snakemake"):
        print("SKIPPED: no snakemake (Debian package snakemake; tools/install-deps installs it)")
        sys.exit(SKIPPED)
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], module="__main__", verbosity=2,
                           exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        print("SKIPPED:", "; ".join(sorted({reason for _, reason in result.skipped})))
        sys.exit(SKIPPED)


def snakefile():
    return os.path.join(SOURCE_DIR, "workflow", "Snakefile")


def shipped_config():
    with open(os.path.join(SOURCE_DIR, "workflow", "config.yaml")) as f:
        return yaml.safe_load(f)


def station_folder(region):
    """The folder of a region of the shipped config, read from the source tree."""
    return os.path.normpath(os.path.join(SOURCE_DIR, region["stations"]))


class Workdir:
    """A scratch folder with a config of its own for one or more runs."""

    def __init__(self, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("TMPDIR"))
        self.out = os.path.join(self.path, "out")

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def write_config(self, regions, **entries):
        """A config of the test's own, every entry of the shipped one given
        (Snakemake lays a --configfile over the shipped config)."""
        config = {"bin": BUILD_DIR, "out": self.out, "regionseries": [], "min_coverage": None,
                  "regions": regions, **entries}
        self.config = os.path.join(self.path, "config.yaml")
        with open(self.config, "w") as f:
            yaml.safe_dump(config, f, sort_keys=False)
        return self.config

    def copy_stations(self, code, files):
        """Copies station files into a folder of the workdir, so that a test
        may touch or damage them."""
        folder = os.path.join(self.path, "stations", code)
        os.makedirs(folder, exist_ok=True)
        for f in files:
            shutil.copy2(f, folder)
        return folder

    def snakemake(self, *words, env=None, check=None):
        """Runs Snakemake on the workdir's config; returns the finished process
        with its output (stdout and stderr together)."""
        env = {**(env or os.environ), "SOURCE_DATE_EPOCH": MADE}
        command = ["snakemake", "-s", snakefile(), "--directory", self.path, "--configfile", self.config,
                   *words]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             env=env, stdin=subprocess.DEVNULL)
        if check is not None and (run.returncode == 0) != check:
            raise AssertionError(f"{' '.join(command)} ended with status {run.returncode}:\n{run.stdout}")
        return run

    def planned_jobs(self):
        """The jobs a dry run plans, as (rule, region code) pairs; code is
        None for a job without one."""
        return planned_jobs(self.snakemake("--dry-run", check=True).stdout)

    def region_file(self, code, name):
        return os.path.join(self.out, code, name)


def planned_jobs(output):
    jobs = []
    for block in re.split(r"\n(?=(?:local)?rule \w+:\n)", "\n" + output):
        head = re.match(r"(?:local)?rule (\w+):\n", block)
        if head:
            code = re.search(r"^\s+wildcards: code=(\S+)$", block, re.M)
            jobs.append((head.group(1), code.group(1) if code else None))
    return sorted(jobs, key=lambda job: (job[0], job[1] or ""))


class IndexReader(HTMLParser):
    """The rows of the index page: each row's attributes, its cells' texts and
    attributes, and its links."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell = [], None, None
        self.in_body = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tbody":
            self.in_body = True
        elif tag == "tr" and self.in_body:
            self.row = {"attrs": attrs, "cells": [], "links": []}
        elif tag in ("td", "th") and self.row is not None:
            self.cell = {"attrs": attrs, "text": ""}
        elif tag == "a" and self.row is not None:
            self.row["links"].append(attrs["href"])

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.in_body = False
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None
        elif tag in ("td", "th") and self.cell is not None:
            self.cell["text"] = " ".join(self.cell["text"].split())
            self.row["cells"].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data


def index_rows(path):
    reader = IndexReader()
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    return reader.rows
