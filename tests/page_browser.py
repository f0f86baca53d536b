#!/usr/bin/python3
"""rankpage's page in a real browser: headless Chromium (Debian chromium,
chromium-driver, python3-selenium) opens New York State's page from a file
URL, with JavaScript on and off, and checks that nothing is loaded from
outside the file, that the console stays clean, that the eighteen status rows
carry nowreport's figures and the top-ten tables topten's rows on fulltable's
table of the same series, and that at 390 px the page does not scroll
sideways. Screenshots at 1280 and 390 px go to BUILD/screenshots/.

    tests/page_browser.py BUILD_DIR SOURCE_DIR

Exits 77 (skipped, which ctest reports with this script's message) where
Chromium, its driver or Selenium is absent.
"""
import base64
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def skip(why):
    print("page_browser: skipped: " + why)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    skip("python3-selenium is not installed (tools/install-deps installs it)")
for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
    if not os.access(tool, os.X_OK):
        skip(tool + " is not installed (Debian chromium and chromium-driver; tools/install-deps installs them)")

build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
scratch = tempfile.mkdtemp(prefix="page-browser-")
failures = []
passed = 0


def check(ok, what):
    global passed
    print(("ok   " if ok else "FAIL ") + what)
    if ok:
        passed += 1
    else:
        failures.append(what)


def run(args, stdin=None, env=None):
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as inp:
        r = subprocess.run(args, stdin=inp, capture_output=True, env=env)
    if r.returncode != 0:
        print("FAIL %s: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        sys.exit(1)
    return r.stdout.decode()


# The series, the page and what the programs say of the same series.
series = os.path.join(scratch, "ny.daily")
with open(series, "w") as f:
    f.write(run([build + "/regionseries"] + sorted(glob.glob(source + "/data/ny_hcn/*.dly.gz"))))
page = os.path.join(scratch, "ny.html")
run([build + "/rankpage", "--name", "New York State", "--source",
     "GHCN-Daily, the 50 USHCN stations of New York, by regionseries", page], stdin=series)
now = run([build + "/nowreport"], stdin=series).splitlines()[1:]
env = dict(os.environ, RANKS_ALL_DIR=scratch)
run([build + "/fulltable", "NY"], stdin=series, env=env)
table = os.path.join(scratch, "NY_ranks_all.txt")
topten = {d: run([build + "/topten", str(d)], stdin=table) for d in (7, 30, 90)}
# A page of hostile texts: markup in the name and a source of 10,000
# characters without a blank.
hostile_name = "<img src=x onerror=alert(1)>"
hostile = os.path.join(scratch, "hostile.html")
run([build + "/rankpage", "--name", hostile_name, "--source", "\u00e9" * 5000, hostile], stdin=series)
os.remove(table)
check(os.path.getsize(page) < 1500000, "the page is under 1.5 MB (%d bytes)" % os.path.getsize(page))


def browser(javascript):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--hide-scrollbars", "--user-data-dir=" + tempfile.mkdtemp(dir=scratch)):
        o.add_argument(flag)
    if not javascript:
        o.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    o.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)


def number(text):
    return float(text.replace("+", ""))


def read_page(d, mode):
    """The checks that need no script of the page's own: what it loaded,
    what the console said, and the figures of its tables."""
    d.get_log("performance")  # what the browser did before, its own start page
    d.get_log("browser")
    d.get("file://" + page)
    requests = []
    for entry in d.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        # Every request made for the page's document (the browser's own
        # start page runs beside it).
        if message["method"] == "Network.requestWillBeSent" and message["params"].get("documentURL") == "file://" + page:
            requests.append(message["params"]["request"]["url"])
    outside = [u for u in requests if not (u == "file://" + page or u.startswith("data:"))]
    check(requests and not outside, mode + ": nothing loaded from outside the file (%d requests; outside: %s)"
          % (len(requests), outside[:3]))
    errors = [e for e in d.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
    check(not errors, mode + ": no console error or warning (%s)" % errors[:3])

    rows = d.find_elements(By.CSS_SELECTOR, "table#status > tbody > tr")
    check(len(rows) == 18, mode + ": 18 status rows (%d)" % len(rows))
    wrong = []
    for row, line in zip(rows, now):
        cells = [c.text for c in row.find_elements(By.CSS_SELECTOR, "th, td")]
        label, years, rank, pct, mean, anomaly, low, high = (
            line[15:21].strip(), int(line[21:30]), int(line[30:36]), line[36:43].strip(), line[43:51].strip(),
            line[51:59].strip(), line[59:66].strip(), line[66:73].strip())
        warm = years - rank + 1
        words = ("" if min(rank, warm) == 1 else "%d" % min(rank, warm))
        got = (row.get_attribute("data-years"), row.get_attribute("data-cold-rank"), cells[5].split()[-1] if cells[5] else "",
               cells[6].split()[-1], cells[3], number(cells[4]), cells[7].split()[0], cells[8].split()[0])
        want = (str(years), str(rank), str(years), pct, mean, number(anomaly), low, high)
        ok = got == want and cells[5].startswith(words) and ("warmest" if warm <= rank else "coldest") in cells[5]
        if not ok:
            wrong.append("%s: %s against %s" % (label, got, want))
    check(not wrong, mode + ": the status rows carry nowreport's figures %s" % wrong[:2])

    for days, text in topten.items():
        lines = text.splitlines()
        for extreme, block in (("warm", lines[1:11]), ("cold", lines[13:23])):
            cells = d.find_elements(By.CSS_SELECTOR,
                                    'table.topten[data-days="%d"][data-extreme="%s"] > tbody > tr' % (days, extreme))
            got = []
            for tr in cells:
                rank, mean, year, start = [c.text for c in tr.find_elements(By.CSS_SELECTOR, "th, td")]
                y, m, dd = start.split("-")
                got.append("%4d%8s  | Start Date: %4d %2d %2d" % (int(rank), mean, int(year), int(m), int(dd)))
            check(got == block, mode + ": the %s %d-day table has topten's rows" % (extreme, days))
    heading = d.find_element(By.ID, "title")
    check(heading.get_attribute("data-place") == "New York State" and heading.get_attribute("data-date") == "2025-03-02",
          mode + ": the heading's place and date read back")
    links = d.find_elements(By.CSS_SELECTOR, 'a[download][href^="data:text/csv"]')
    check(len(links) == 1 and links[0].get_attribute("download") == "status-2025-03-02.csv",
          mode + ": the status table's CSV link")
    images = d.find_elements(By.CSS_SELECTOR, "figure img")
    check(len(images) == 4 and all(i.get_attribute("alt") for i in images), mode + ": four pictures, each with its text")


def full_screenshot(d, width, path, top=None):
    """The whole page at `width` px, and its first `top` px (the heading,
    the status table and the map: README's picture) when asked."""
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600})
    d.get("file://" + page)
    size = d.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
    for height, name in ((size["height"], path), (top, path.replace(".png", "-top.png"))):
        if not height:
            continue
        shot = d.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": min(height, size["height"]), "scale": 1}})
        with open(name, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
    return size


shots = os.path.join(build, "screenshots")
os.makedirs(shots, exist_ok=True)
try:
    d = browser(javascript=True)
    try:
        read_page(d, "JavaScript on")
        size = full_screenshot(d, 390, os.path.join(shots, "rankpage-390.png"))
        scroll = d.execute_script("return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        check(scroll[0] <= scroll[1] and size["width"] <= 390,
              "at 390 px the page does not scroll sideways (%s, content %d px)" % (scroll, size["width"]))
        boxes = d.execute_script(
            "return Array.from(document.querySelectorAll('.scroll')).map(e => e.getBoundingClientRect().right)")
        check(all(r <= 390 for r in boxes), "at 390 px every table box lies within the page (%s)" % max(boxes))
        size = full_screenshot(d, 1280, os.path.join(shots, "rankpage-1280.png"), top=1650)
        check(size["width"] <= 1280, "at 1280 px the page does not scroll sideways")
        d.get_log("browser")
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 390, "height": 900, "deviceScaleFactor": 1, "mobile": True})
        d.get("file://" + hostile)
        heading = d.find_element(By.ID, "title").text
        check(heading.startswith(hostile_name) and len(d.find_elements(By.CSS_SELECTOR, "img")) == 4,
              "hostile texts show as text (%r)" % heading[:60])
        check(not d.get_log("browser"), "hostile texts: the console stays empty")
        scroll = d.execute_script("return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        check(scroll[0] <= scroll[1], "hostile texts: at 390 px no sideways scroll (%s)" % scroll)
    finally:
        d.quit()
    d = browser(javascript=False)
    try:
        read_page(d, "JavaScript off")
    finally:
        d.quit()
finally:
    shutil.rmtree(scratch, ignore_errors=True)

print("screenshots: " + shots)
print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
