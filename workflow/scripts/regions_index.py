#!/usr/bin/env python3
"""Writes the index page of the workflow's regions from the suite's outputs.

    regions_index.py OUTPUT.html --region CODE NAME SERIES STATUS PAGE LOG LOG LOG ...

One row a region, in the order given: its name linked to its page, the last
date of its series, the page's headline sentence, the ranks of the 30 and
365 days to that date, and whether it was built. The figures are read from
the region's status as nowreport --format csv wrote it and from the page as
rankpage wrote it; nothing is computed again here. A region whose outputs are missing
or older than its series is marked failed, with the last line of the first
of its logs (series, status, page) that holds a message. The table reads as
it is without JavaScript; a short script sorts it by any column.
"""

import argparse
import csv
import html
import os
import sys
import tempfile
from html.parser import HTMLParser

PROGRAM = "regions_index"
RANKED_DAYS = (30, 365)
STATUS_COLUMNS = ("date", "days", "years", "cold_rank", "warm_rank", "percentile")


class Failure(Exception):
    pass


def read_status(path):
    """nowreport's CSV rows by duration in days: the last date, the years
    ranked, the cold and warm ranks and the percentile (None where the
    report has no value)."""
    def number(text, kind):
        return kind(text) if text != "" else None
    rows = {}
    with open(path, newline="", encoding="utf-8") as lines:
        reader = csv.DictReader(lines)
        missing = set(STATUS_COLUMNS) - set(reader.fieldnames or [])
        if missing:
            raise Failure(f"{path}: no column {sorted(missing)[0]}")
        for row in reader:
            try:
                rows[int(row["days"])] = {
                    "date": row["date"], "years": int(row["years"]),
                    "cold_rank": number(row["cold_rank"], int), "warm_rank": number(row["warm_rank"], int),
                    "percentile": number(row["percentile"], float)}
            except ValueError as error:
                raise Failure(f"{path}: line {reader.line_num}: {error}")
    return rows


class HeadlineReader(HTMLParser):
    """The text of the element with id "headline" of a page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.parts = []

    def handle_starttag(self, tag, attrs):
        if self.depth:
            self.depth += 1
        elif ("id", "headline") in attrs:
            self.depth = 1

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.parts.append(data)

    def text(self):
        return " ".join("".join(self.parts).split())


def read_headline(path):
    reader = HeadlineReader()
    with open(path, encoding="utf-8", errors="replace") as page:
        reader.feed(page.read())
    return reader.text()


def ordinal(n):
    suffix = "th" if 10 <= n % 100 <= 20 else {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")
    return f"{n}{suffix}"


def rank_words(row):
    """The rank as the page words it: from whichever end is nearer, the warm
    side on a tie, and no ordinal for the first ("warmest of 131")."""
    if row["cold_rank"] is None or row["warm_rank"] is None:
        return "not ranked"
    warm_end = row["warm_rank"] <= row["cold_rank"]
    rank = row["warm_rank"] if warm_end else row["cold_rank"]
    place = "" if rank == 1 else ordinal(rank) + " "
    return f"{place}{'warmest' if warm_end else 'coldest'} of {row['years']}"


def last_message(logs):
    """The last line that the region's first failing program wrote."""
    for name in logs:
        try:
            with open(name, encoding="utf-8", errors="replace") as log:
                lines = [line.strip() for line in log if line.strip()]
        except OSError:
            continue
        if lines:
            return lines[-1]
    return ""


def newer_or_same(path, than):
    return os.path.getmtime(path) >= os.path.getmtime(than)


def region_row(code, name, series, status, page, *logs):
    """What the index shows of one region."""
    row = {"code": code, "name": name, "failed": None}
    built = all(os.path.exists(p) for p in (series, status, page)) and \
        newer_or_same(status, series) and newer_or_same(page, series)
    if not built:
        message = last_message(logs)
        row["failed"] = ("failed", message) if message else ("not built", "")
        return row
    try:
        ranks = read_status(status)
        missing = [days for days in RANKED_DAYS if days not in ranks]
        if missing:
            raise Failure(f"{status}: no row of {missing[0]} days")
        row["ranks"] = ranks
        row["headline"] = read_headline(page)
    except (OSError, UnicodeError, Failure) as error:
        row["failed"] = ("failed", str(error))
    row["page"] = page
    row["status"] = status
    return row


STYLE = """
body { font-family: system-ui, sans-serif; margin: 1rem auto; max-width: 72rem; padding: 0 1rem;
       color: #1a1a1a; line-height: 1.4; }
h1 { font-size: 1.5rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
caption { text-align: left; padding: 0.4rem 0; font-weight: bold; }
th, td { text-align: left; vertical-align: top; padding: 0.35rem 0.6rem; border-bottom: 1px solid #ccc; }
thead th { border-bottom: 2px solid #444; white-space: nowrap; }
thead button { font: inherit; font-weight: bold; background: none; border: 0; padding: 0;
               cursor: pointer; text-decoration: underline dotted; }
th[aria-sort="ascending"] button::after { content: " \\25B2"; }
th[aria-sort="descending"] button::after { content: " \\25BC"; }
td.num, tbody th, td.state { white-space: nowrap; }
td.headline { min-width: 14rem; }
tr.failed th, tr.failed td { background: #fde8e8; }
tr.failed td.state { color: #8b0000; font-weight: bold; }
td.message code { white-space: pre-wrap; overflow-wrap: anywhere; }
@media print { thead button { text-decoration: none; } }
"""

# Sorts the table by the column whose heading is pressed, by each cell's
# data-sort (numbers) or text, failed regions last but by name; pressed
# again, the other way.
SCRIPT = """
(function () {
  var table = document.getElementById("regions");
  var heads = table.tHead.rows[0].cells;
  document.getElementById("sorting").hidden = false;
  Array.prototype.forEach.call(heads, function (head, column) {
    var button = document.createElement("button");
    button.type = "button";
    while (head.firstChild) button.appendChild(head.firstChild);
    head.appendChild(button);
    button.addEventListener("click", function () {
      var up = head.getAttribute("aria-sort") !== "ascending";
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      head.setAttribute("aria-sort", up ? "ascending" : "descending");
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      function key(row) {
        if (row.cells.length !== heads.length && column !== 0) return null;
        var cell = row.cells[column];
        var sort = cell.getAttribute("data-sort");
        return sort === null ? cell.textContent.trim().toLowerCase() : (sort === "" ? null : Number(sort));
      }
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        if (x === y) return 0;
        if (x === null) return 1;
        if (y === null) return -1;
        return (x < y ? -1 : 1) * (up ? 1 : -1);
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
})();
"""


def page_html(rows, out_dir):
    e = html.escape
    failed = sum(1 for row in rows if row["failed"])
    summary = f"{len(rows)} regions" + (f", {failed} failed" if failed else ", all built")
    out = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
           '<meta name="viewport" content="width=device-width, initial-scale=1">',
           "<title>How the last days rank, by region</title>", f"<style>{STYLE}</style>",
           "</head>", "<body>", "<h1>How the last days rank, by region</h1>",
           f'<p id="summary">{e(summary)}. Each region\'s page shows every period from 1 day to '
           "1 year that ends on its last date, ranked against the same period of every year since "
           "1895; here, the last 30 and 365 days.</p>",
           '<p id="sorting" hidden>Press a column heading to sort the table by it.</p>',
           '<div class="scroll">', '<table id="regions">', "<caption>Regions</caption>",
           "<thead><tr>",
           '<th scope="col">Region</th><th scope="col">Last date</th><th scope="col">Headline</th>',
           '<th scope="col">Last 30 days</th><th scope="col">Last 365 days</th>',
           '<th scope="col">State</th>', "</tr></thead>", "<tbody>"]
    for row in rows:
        code = e(row["code"])
        if row["failed"]:
            state, message = row["failed"]
            out.append(f'<tr id="region-{code}" class="failed" data-code="{code}" '
                       f'data-state="{state.replace(" ", "-")}">'
                       f'<th scope="row">{e(row["name"])}</th>'
                       f'<td colspan="4" class="message"><code>{e(message)}</code></td>'
                       f'<td class="state">{state}</td></tr>')
            continue
        ranks = row["ranks"]
        link = os.path.relpath(row["page"], out_dir)
        status_link = os.path.relpath(row["status"], out_dir)
        cells = [f'<th scope="row"><a href="{e(link)}">{e(row["name"])}</a></th>',
                 f'<td class="num">{e(ranks[RANKED_DAYS[0]]["date"])}</td>',
                 f'<td class="headline">{e(row["headline"])}</td>']
        for days in RANKED_DAYS:
            r = ranks[days]
            sort = "" if r["percentile"] is None else r["percentile"]
            cells.append(f'<td class="num" data-days="{days}" data-sort="{sort}" '
                         f'data-warm-rank="{r["warm_rank"] or ""}" data-years="{r["years"]}">'
                         f"{e(rank_words(r))}</td>")
        cells.append(f'<td class="state">built (<a href="{e(status_link)}">status</a>)</td>')
        out.append(f'<tr id="region-{code}" data-code="{code}" data-state="built">'
                   + "".join(cells) + "</tr>")
    out += ["</tbody>", "</table>", "</div>", f"<script>{SCRIPT}</script>", "</body>", "</html>"]
    return "\n".join(out) + "\n"


def write_replacing(path, text):
    """Writes the whole file beside its place, then moves it there, so a
    reader never sees half of it and a failure keeps the earlier one."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".index.")
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as out:
            out.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    parser = argparse.ArgumentParser(prog=PROGRAM, description="the index page of the regions")
    parser.add_argument("output")
    parser.add_argument("--region", nargs=8, action="append", default=[],
                        metavar=("CODE", "NAME", "SERIES", "STATUS", "PAGE", "SERIES_LOG", "STATUS_LOG",
                                 "PAGE_LOG"))
    args = parser.parse_args(argv)
    if not args.region:
        parser.error("no region")
    rows = [region_row(*region) for region in args.region]
    try:
        write_replacing(args.output, page_html(rows, os.path.dirname(os.path.abspath(args.output))))
    except OSError as error:
        print(f"{PROGRAM}: {args.output}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
