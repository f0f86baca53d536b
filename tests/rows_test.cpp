// Rows for other programs: CSV and JSON written by one row writer, reals as
// the shortest text that reads back as the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/rows.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

// What a writer gives for `fill`, through a real file.
std::string rows_of(core::output_format format, std::string_view columns,
                    const std::function<void(core::row_writer&)>& fill) {
    const std::string path = scratch_dir() + "/rows";
    {
        core::replacement_file f(path);
        core::row_writer row(f.out(), format, columns);
        fill(row);
        row.finish();
        f.commit();
    }
    return read_file(path);
}

}  // namespace

// Values that are not two-decimal numbers: the text is the shortest that
// reads back as the same float, never the float's long exact expansion nor
// a rounding to two decimals.
TEST(Rows, RealsAreTheShortestTextThatReadsBackTheSameFloat) {
    struct row {
        float v;
        std::string text;
    } rows[] = {
        {71.3f, "71.3"},  {-4.516f, "-4.516"}, {0.1f, "0.1"},         {20.0f, "20.0"},       {-0.0f, "-0.0"},
        {1.0f / 3.0f, "0.33333334"}, {100.0f / 126.0f * 63.0f, "50.0"}, {1e20f, "1e+20"}, {-999.0f, "-999.0"},
    };
    for (const row& r : rows) EXPECT_EQ(core::real_text(r.v), r.text) << r.text;
    EXPECT_EQ(core::real_text(std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ(core::real_text(std::numeric_limits<float>::infinity()), "");
    EXPECT_EQ(core::real_text(0.8130081300813008), "0.8130081300813008");  // a double keeps its own digits

    // Random bit patterns: the text reads back as exactly the same float,
    // and printf's shortest %g text that does so is no shorter (beside the
    // ".0" of a whole number).
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        std::string t = core::real_text(v);
        ASSERT_EQ(std::strtof(t.c_str(), nullptr), v) << t;
        char g[64];
        for (int p = 1; p <= 9; ++p) {
            std::snprintf(g, sizeof g, "%.*g", p, static_cast<double>(v));
            if (std::strtof(g, nullptr) == v) break;
        }
        std::string shortest = g;
        if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
        ASSERT_LE(t.size(), shortest.size()) << t << " vs " << shortest;
    }
}

TEST(Rows, CsvHasAHeaderQuotesWhereNeededAndEmptyFieldsForNoValue) {
    std::string csv = rows_of(core::output_format::csv, "name,n,x,when", [](core::row_writer& r) {
        r.text("plain").integer(-12).real(1.5f).date(2015, 2, 20).end_row();
        r.text("a,b \"c\"").none().real(std::nanf("")).date(1895, 1, 1).end_row();
        r.text("line\nend").integer(0).real(-0.25).none().end_row();
    });
    EXPECT_EQ(csv,
              "name,n,x,when\n"
              "plain,-12,1.5,2015-02-20\n"
              "\"a,b \"\"c\"\"\",,,1895-01-01\n"
              "\"line\nend\",0,-0.25,\n");
}

TEST(Rows, JsonIsOneArrayOfObjectsWithNullForNoValue) {
    std::string json = rows_of(core::output_format::json, "name,n,x", [](core::row_writer& r) {
        r.text("q\"\\\x01").integer(7).real(2.0f).end_row();
        r.text("").none().real(std::numeric_limits<float>::infinity()).end_row();
    });
    EXPECT_EQ(json,
              "[\n"
              "{\"name\":\"q\\\"\\\\\\u0001\",\"n\":7,\"x\":2.0},\n"
              "{\"name\":\"\",\"n\":null,\"x\":null}\n"
              "]\n");
    EXPECT_EQ(rows_of(core::output_format::json, "a", [](core::row_writer&) {}), "[]\n");
    EXPECT_EQ(rows_of(core::output_format::csv, "a", [](core::row_writer&) {}), "a\n");
}

TEST(Rows, ARowMustHaveOneFieldForEachColumn) {
    EXPECT_EQ(failure_text([] {
                  rows_of(core::output_format::csv, "a,b", [](core::row_writer& r) { r.integer(1).end_row(); });
              }),
              "internal: a row of 1 fields for 2 columns");
    EXPECT_EQ(failure_text([] {
                  rows_of(core::output_format::json, "a", [](core::row_writer& r) { r.integer(1).integer(2); });
              }),
              "internal: more fields than columns in a row");
}

TEST(Rows, FormatOptionAndOutputNames) {
    core::output_format f = core::output_format::text;
    core::value_option o = core::format_option(f);
    o.take("csv");
    EXPECT_EQ(f, core::output_format::csv);
    o.take("json");
    EXPECT_EQ(f, core::output_format::json);
    o.take("text");
    EXPECT_EQ(f, core::output_format::text);
    for (const char* bad : {"CSV", "", "xml", "json "})
        EXPECT_EQ(failure_text([&] { o.take(bad); }),
                  "option --format takes text, csv or json, not " + core::quoted(bad));
    EXPECT_EQ(core::format_of_name("out.csv"), core::output_format::csv);
    EXPECT_EQ(core::format_of_name("a/b.json"), core::output_format::json);
    EXPECT_EQ(core::format_of_name("out.png"), core::output_format::text);
    EXPECT_EQ(core::format_of_name("csv"), core::output_format::text);
    EXPECT_EQ(std::string(core::format_extension(core::output_format::json)), ".json");
    EXPECT_EQ(std::string(core::format_extension(core::output_format::text)), "");
}
