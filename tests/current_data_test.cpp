// Real current data through every program: the 50 New York stations of
// GHCN-Daily 3.31 (up to March 2025) in ../shared/data/raw/ny_hcn, imported
// with ghcnimport, then the status reports on each, and the full table, the
// top ten and both pictures of Ithaca (1893 to February 2025).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

using namespace test_support;

namespace {

const std::string stations_dir = std::string(SUITE_SOURCE_DIR) + "/../shared/data/raw/ny_hcn";

// The ids of stations.tsv, in its order.
std::vector<std::string> station_ids() {
    std::vector<std::string> ids;
    for (const std::string& line : lines_of(read_file(stations_dir + "/stations.tsv")))
        if (line.rfind("id\t", 0) != 0 && !line.empty()) ids.push_back(line.substr(0, line.find('\t')));
    return ids;
}

std::string imported(const std::string& id) {
    run_result r = run(program("ghcnimport"), {stations_dir + "/" + id + ".dly"}, "");
    EXPECT_EQ(r.status, 0) << id << ": " << r.err;
    return r.out;
}

// "Feb 28 2025": the date columns of a report line, from the last line of a
// daily series.
std::string report_date(const std::string& series) {
    static const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string last = series.substr(series.rfind('\n', series.size() - 2) + 1);
    int m = std::stoi(last.substr(4, 3));
    return std::string(months + 3 * (m - 1), 3) + last.substr(7, 3) + " " + last.substr(0, 4);
}

}  // namespace

// Every station, whatever its last year (2020 to 2025), through the six
// status reports, each asked about its own last day.
TEST(CurrentData, EveryNewYorkStationThroughTheStatusReports) {
    if (!file_exists(stations_dir + "/stations.tsv")) GTEST_SKIP() << "no " << stations_dir << ": skipped";
    const std::vector<std::string> ids = station_ids();
    ASSERT_EQ(ids.size(), 50u);
    int into_december_2024 = 0;
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const std::string series = imported(id);
        ASSERT_FALSE(series.empty());
        const std::string date = report_date(series);
        into_december_2024 += date.substr(7) == "2025" || date.substr(0, 3) + date.substr(7) == "Dec2024";

        run_result now = run(program("nowreport"), {}, series);
        ASSERT_EQ(now.status, 0) << now.err;
        std::vector<std::string> lines = lines_of(now.out);
        ASSERT_EQ(lines.size(), 19u);
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 11), date);

        const std::string y = date.substr(7), d = date.substr(4, 2);
        const std::string m = std::to_string(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)) / 3 + 1);
        std::string dir = scratch_dir();
        run_options here;
        here.cwd = dir;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"datereport", y, m, d, "NY"}, {"spanreport", y, m, d, "NY"},
                                                   {"highreport", y, m, d, "NY"}, {"lowreport", y, m, d, "NY"},
                                                   {"elemreport", y, m, d, "TMAX", "NY"}}) {
            run_result r = run(program(args[0]), std::vector<std::string>(args.begin() + 1, args.end()), series, here);
            ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
        }
        // Each rank file: the header and eleven lines of the last date.
        for (const std::string& name : list_dir(dir)) {
            if (name.find("_ranks") == std::string::npos) continue;
            std::vector<std::string> rk = lines_of(read_file(dir + "/" + name));
            ASSERT_EQ(rk.size(), 12u) << name;
            for (std::size_t i = 1; i < rk.size(); ++i) EXPECT_EQ(rk[i].substr(0, 11), date) << name;
        }
    }
    EXPECT_EQ(into_december_2024, 30);  // as the stations' README counts them
}

// Ithaca, USC00304174, 1893-01 to 2025-02: its last day is 28 February 2025,
// the table keeps the 1,415 columns of 140 positions, and the top ten and
// the pictures of 2024 read it.
TEST(CurrentData, IthacaToFebruary2025ThroughTheTableTheTopTenAndThePictures) {
    if (!file_exists(stations_dir + "/USC00304174.dly")) GTEST_SKIP() << "no " << stations_dir << ": skipped";
    const std::string series = imported("USC00304174");
    run_result now = run(program("nowreport"), {}, series);
    ASSERT_EQ(now.status, 0) << now.err;
    std::vector<std::string> lines = lines_of(now.out);
    ASSERT_EQ(lines.size(), 19u);
    // Day 59: the durations up to 2 months end in 2025 and rank 1895 to 2025.
    EXPECT_EQ(lines[1].substr(0, 30), "Feb 28 2025     1-day      131");
    EXPECT_EQ(lines[7].substr(0, 30), "Feb 28 2025     1-mon      131");
    EXPECT_EQ(lines[8].substr(0, 30), "Feb 28 2025     2-mon      130");
    EXPECT_EQ(lines[18].substr(0, 30), "Feb 28 2025    1-year      130");

    const std::string dir = scratch_dir();
    run_options o;
    o.env = {{"RANKS_ALL_DIR", dir}};
    run_result r = run(program("fulltable"), {"IT"}, series, o);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = dir + "/IT_ranks_all.txt";
    {
        std::string text = read_file(table);
        ASSERT_EQ(text.size(), 266450u * 1416u);
        EXPECT_EQ(text.substr(0, 15), "    1    1  131");
        EXPECT_EQ(text[1415], '\n');
        EXPECT_EQ(text.substr(text.size() - 1416, 15), "  365  365  129");
    }
    run_options from_table;
    from_table.input_file = table;
    from_table.cwd = dir;
    r = run(program("topten"), {"7"}, "", from_table);
    ASSERT_EQ(r.status, 0) << r.err;  // every line read at one width
    EXPECT_EQ(lines_of(r.out).size(), 23u);
    r = run(program("rankmap"), {"2024", "map.png"}, "", from_table);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/map.png").substr(1, 3), "PNG");
    r = run(program("rankchart"), {"152", "92", "2024", "chart.png"}, "", from_table);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/chart.png").substr(1, 3), "PNG");
}
