// A region's daily series built from its stations, by the anomaly method:
// each day the mean of the anomalies of the stations that report it (each
// station's value minus its own normal for that day of the year), plus the
// region's normal, the mean of the normals of every station that has one.
// A station that opens, closes or moves then shifts the region's value only
// by how its anomaly differs from the others', not by how warm its site is.
//
// TMAX and TMIN are built separately, in integers throughout:
// - a day of the year is numbered 1 to 366 as in a leap year (29 February is
//   day 60, 1 March day 61 in every year);
// - a station's normal for day n is the mean of its values (tenths of a
//   degree C) in the base period's years on the days numbered within 15 of
//   n, wrapping from 366 to 1: the sum (64-bit) times 100000 divided by the
//   count, rounded half away from zero, so kept in millionths of a degree C.
//   A station with fewer than 10 values in some day's window has no normal
//   and is left out of that element;
// - the region's value of a day, in millionths of a degree C, is A/k + B/K:
//   A the sum (64-bit) of the k reporting stations' anomalies, value x 100000
//   minus normal, and B the sum of the normals of the K stations that have
//   one. It is written in ten-thousandths of a degree F as
//   (A K + B k) x 18 / (1000 k K) + 320000, the division (128-bit) rounded
//   half away from zero; an anomaly alone as A x 18 / (1000 k), rounded so.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/io.hpp"
#include "ghcn/import.hpp"
#include "ghcn/joined_record.hpp"
#include "ghcn/station_file.hpp"

namespace region {

// Normals are kept in units of a tenth of a degree C over this: millionths
// of a degree.
constexpr std::int64_t normal_scale = 100000;
// A normal's window: the days numbered within this many of its own.
constexpr int window_reach = 15;
// Fewest values a station's base period must hold in every window.
constexpr std::int64_t fewest_window_values = 10;

struct region_options {
    ghcn::import_options import;  // --keep-flagged, --keep-lone, --to
    int base_first = 1951, base_last = 1980;
    int min_stations = 3;
    bool anomalies = false;
};

// Takes argv[i] when it is one of --base FIRST-LAST, --min-stations N and
// --anomalies (a value after a blank or an equals sign), moving i past a
// separate value; false when it is none of them. A missing or malformed
// value is a failure.
bool take_region_option(int argc, char** argv, int& i, region_options& options);

// The stations of the files read: a station is its id, and the lines of one
// id in several files join into one record (each day from the first file
// that reports it, as ghcnimport joins files).
class station_records {
public:
    station_records();
    station_records(const station_records&) = delete;
    station_records& operator=(const station_records&) = delete;

    void read(core::line_reader& input);
    void read_file(const std::string& name);

    // Each station's id and joined record, in the order of first appearance.
    const std::vector<std::string>& ids() const { return ids_; }
    const std::vector<ghcn::joined_record>& records() const { return records_; }

private:
    void add_new_sources();

    ghcn::station_reader reader_;
    std::vector<std::uint32_t> station_of_source_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<std::string> ids_;
    std::vector<ghcn::joined_record> records_;
};

// What one station gave one element: days with a value read from 1895 on
// (a flagged one included), days whose value entered a written value of
// the region, and its normal when it has one (the sum of its 366 day
// normals, in millionths of a degree C).
struct station_use {
    std::string id;
    int element;
    std::int64_t days_read = 0, days_used = 0;
    bool has_normal = false;
    std::int64_t normal_sum = 0;
};

struct region_series {
    // Every day from the first to the last with a value written, in date
    // order; values in ten-thousandths of a degree F.
    std::vector<ghcn::day_values> days;
    // Station by station, TMAX then TMIN.
    std::vector<station_use> stations;
};

// Builds the series. A base period outside 1895 to the last year of the
// data, an element that no station has a normal for, and a series without
// any value to write are failures.
region_series build_region_series(const station_records& stations, const region_options& options);

// The station report: a heading, then a line per station and element: id,
// element, days read, days used, whether it has a normal and its mean
// normal in degrees F ("-" without one).
void write_station_report(core::out_stream& out, const std::vector<station_use>& stations);

}  // namespace region
