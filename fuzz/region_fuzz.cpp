// Fuzz target: a region's series from small station files, against the
// deliberately simple second implementation of tests/region_reference.hpp.
//
// Input: two option bytes, then blocks of six bytes, one a station's run of
// months in one of three files, then the rest as single values to set.
//   byte 0: bit 0 keep flagged values, bit 1 keep lone values, bit 2 write
//           anomalies, bits 3-4 the fewest stations (1 to 4), bits 5-7 the
//           last date written (from a table);
//   byte 1: bits 0-1 the base period's first year (1949 to 1952; 1894 when
//           bits 2-4 are all set), bit 5 one more year, bit 6 gzip the
//           files (bit 7: in two members each);
//   a block: station id (0 to 7), file (0 to 2), first month (from
//           1949-01), number of months (1 to 40), a base value and the
//           density of gaps and flags; the values follow a seasonal cycle
//           with noise drawn from the block's bytes;
//   the rest, four bytes each: station block, day within its months and a
//           value to put there (absolute zero, a large value, none, a
//           flagged one).
// Checked: both implementations refuse alike (the same message) or write
// the same series and the same station report.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "ghcn/gzip.hpp"
#include "ghcn/import.hpp"
#include "reference.hpp"
#include "region/region_series.hpp"
#include "region_reference.hpp"

using namespace fuzz_ref;
namespace rr = region_reference;

namespace {

std::string gzip(const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) fail("deflateInit2");
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) fail("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A descriptor holding `bytes`, at offset 0.
int memory_file(const std::string& bytes) {
    int fd = ::memfd_create("station", 0);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        fail("memfd");
    return fd;
}

std::string read_back(int fd) {
    std::string s;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

struct block {
    std::size_t file;
    std::size_t first, count;  // lines of its file
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const int to_dates[8][3] = {{9999, 12, 31}, {1951, 6, 30}, {1950, 2, 28}, {1952, 2, 29},
                                       {1949, 1, 1},   {1953, 12, 31}, {1894, 12, 31}, {1951, 1, 15}};
    rr::options o;
    o.keep_flagged = data[0] & 1;
    o.keep_lone = data[0] & 2;
    o.anomalies = data[0] & 4;
    o.min_stations = 1 + ((data[0] >> 3) & 3);
    const int* to = to_dates[data[0] >> 5];
    o.to_year = to[0], o.to_month = to[1], o.to_day = to[2];
    o.base_first = ((data[1] >> 2) & 7) == 7 ? 1894 : 1949 + (data[1] & 3);
    o.base_last = o.base_first + ((data[1] >> 5) & 1);
    bool gzipped = data[1] & 0x40, two_members = data[1] & 0x80;

    // The station blocks: one run of months of both elements each; a
    // station id given twice in one file keeps its first block only, as a
    // repeated line would be refused.
    std::vector<rr::file> files(3);
    std::vector<block> blocks;
    std::set<std::pair<std::size_t, int>> ids_in_file;
    std::size_t at = 2;
    for (; at + 6 <= size && blocks.size() < 8; at += 6) {
        const std::uint8_t* b = data + at;
        if (b[0] == 0xff) {  // ends the blocks
            at += 1;
            break;
        }
        int id = b[0] & 7;
        std::size_t f = (b[0] >> 3) % 3;
        if (!ids_in_file.insert({f, id}).second) continue;
        int first = b[1] % 48, months = 1 + b[2] % 40;
        int base = static_cast<std::int8_t>(b[3]) * 4;
        int gaps = b[4] & 0x3f, flags = b[4] >> 6, noise = b[5];
        std::uint32_t state = 0x9e3779b9u ^ (static_cast<std::uint32_t>(noise) << 8 | b[4]);
        auto next = [&] {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            return state;
        };
        block k{f, files[f].size(), 0};
        char id_text[16];
        std::snprintf(id_text, sizeof id_text, "USC0000000%d", id);
        for (int m = first; m < first + months; ++m) {
            int year = 1949 + m / 12, month = m % 12 + 1;
            for (int e = 0; e < 2; ++e) {
                rr::line l{id_text, year, month, e, {}, {}};
                for (int d = 1; d <= 31; ++d) {
                    l.quality[d - 1] = ' ';
                    if (d > rr::month_days(year, month) || static_cast<int>(next() % 256) < gaps) {
                        l.value[d - 1] = -9999;
                        continue;
                    }
                    int season = (month >= 4 && month <= 9 ? 80 : -80) + (d & 7) * 3;
                    l.value[d - 1] = base + season - 90 * e + static_cast<int>(next() % 41) - 20;
                    if (flags && next() % 64 < static_cast<std::uint32_t>(flags)) l.quality[d - 1] = 'I';
                }
                files[f].push_back(l);
            }
        }
        k.count = files[f].size() - k.first;
        blocks.push_back(k);
    }
    // Single values set where the rest of the input says.
    for (; at + 4 <= size && !blocks.empty(); at += 4) {
        const block& k = blocks[data[at] % blocks.size()];
        if (k.count == 0) continue;
        std::size_t index = (static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2]) % (k.count * 31);
        rr::line& l = files[k.file][k.first + index / 31];
        int d = static_cast<int>(index % 31);
        if (d >= rr::month_days(l.year, l.month)) continue;
        static const int values[4] = {-2731, 99999, -9999, 0};
        int kind = data[at + 3] & 3;
        l.value[d] = values[kind];
        l.quality[d] = data[at + 3] & 4 ? 'G' : ' ';
    }
    while (!files.empty() && files.back().empty()) files.pop_back();
    if (files.empty()) return 0;
    for (const rr::file& f : files)
        if (f.empty()) return 0;  // a file without a line is refused by the reader; fuzz_ghcn covers it

    rr::result want = rr::build(files, o);

    region::region_options options;
    options.import.keep_flagged = o.keep_flagged;
    options.import.keep_lone = o.keep_lone;
    options.import.to = core::date{o.to_year, o.to_month, o.to_day};
    options.base_first = o.base_first;
    options.base_last = o.base_last;
    options.min_stations = o.min_stations;
    options.anomalies = o.anomalies;
    std::string series, report, message;
    try {
        region::station_records stations;
        for (std::size_t f = 0; f < files.size(); ++f) {
            std::string name = "file" + std::to_string(f + 1);
            std::string text = rr::dly_text(files[f]);
            if (!gzipped) {
                core::line_reader input = core::line_reader::from_text(text, name);
                stations.read(input);
                continue;
            }
            std::string packed = two_members ? gzip(text.substr(0, text.size() / 2)) + gzip(text.substr(text.size() / 2))
                                             : gzip(text);
            int fd = memory_file(packed);
            {
                ghcn::inflating_source source(fd, name);
                core::line_reader input([&source](char* to, std::size_t n) { return source.read(to, n); }, name, 4096);
                stations.read(input);
            }
            ::close(fd);
        }
        region::region_series got = region::build_region_series(stations, options);
        for (const ghcn::day_values& d : got.days) {
            char line[ghcn::daily_line_size];
            ghcn::format_daily_line(line, d);
            series.append(line, sizeof line);
        }
        int fd = ::memfd_create("report", 0);
        {
            core::out_stream out(fd, "report");
            region::write_station_report(out, got.stations);
            out.flush();
        }
        report = read_back(fd);
        ::close(fd);
    } catch (const core::failure& e) {
        message = e.what();
        check(one_printable_line(e.what()), "diagnostic not one printable line");
    }

    if (message != want.error) {
        std::fprintf(stderr, "fast: %s\nsecond: %s\n", message.c_str(), want.error.c_str());
        fail("the implementations disagree on refusing");
    }
    check(series == want.series, "the implementations disagree on the series");
    check(report == want.report, "the implementations disagree on the station report");
    return 0;
}
