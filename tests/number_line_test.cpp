// The fast field check of fixed-column lines (the ranks-all table's two
// layouts and the daily record) against the general record reader, with
// every byte classification this processor has: lines in the writer's own
// shape with one or two bytes changed, which is where a shape check can
// take a malformed line for a usual one, and random table lines with odd
// fields among the usual ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/record/layout.hpp"
#include "core/record/record.hpp"
#include "core/record/number_line.hpp"

namespace {

// A field in its usual shape: a number right-justified after blanks, a real
// with its point and exactly its decimals.
std::string usual_field(std::mt19937& rng, const core::field& f) {
    char buf[64];
    int digits = 1 + static_cast<int>(rng() % static_cast<unsigned>(f.kind == core::field_kind::integer ? 6 : 5));
    long long magnitude = 1;
    for (int i = 0; i < digits; ++i) magnitude *= 10;
    long long v = static_cast<long long>(rng() % static_cast<unsigned long long>(magnitude));
    if (rng() % 3 == 0) v = -v;
    if (f.kind == core::field_kind::integer) {
        std::snprintf(buf, sizeof buf, "%*lld", f.width, v);
    } else {
        double scale = 1.0;
        for (int i = 0; i < f.decimals; ++i) scale *= 10.0;
        std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, static_cast<double>(v) / scale);
    }
    std::string t = buf;
    if (static_cast<int>(t.size()) > f.width) t = t.substr(t.size() - static_cast<std::size_t>(f.width));
    return t;
}

// What reading a line gives: a failure message, or the first three
// integers, the reals after them and, where every field after them is an
// integer field, those integers.
struct outcome {
    std::string error;
    std::vector<std::int32_t> head, integers;
    std::vector<float> reals;
};

bool integers_only(const core::layout& format) {
    for (std::size_t n = 3; n < format.fields().size(); ++n)
        if (format.fields()[n].kind != core::field_kind::integer) return false;
    return true;
}

bool reals_only(const core::layout& format) {
    for (std::size_t n = 3; n < format.fields().size(); ++n)
        if (format.fields()[n].kind != core::field_kind::real) return false;
    return true;
}

bool operator==(const outcome& a, const outcome& b) {
    return a.error == b.error && a.head == b.head && a.integers == b.integers && a.reals.size() == b.reals.size() &&
           (a.reals.empty() || std::memcmp(a.reals.data(), b.reals.data(), a.reals.size() * sizeof(float)) == 0);
}

outcome general(const core::layout& format, const std::string& line) {
    core::line_reader src = core::line_reader::from_text(line, "t");
    core::record r;
    outcome o;
    try {
        EXPECT_TRUE(core::read_record(src, format, r));
        for (std::size_t n = 0; n < format.fields().size(); ++n) {
            if (n < 3)
                o.head.push_back(r.integer(n));
            else if (format.fields()[n].kind == core::field_kind::real)
                o.reals.push_back(r.real(n));
            else if (integers_only(format))
                o.integers.push_back(r.integer(n));
        }
    } catch (const core::failure& e) {
        o = outcome{};
        o.error = e.what();
    }
    return o;
}

// The check alone must refuse every malformed line: the values of an
// accepted one are taken only for the cells a reader keeps.
outcome fast(const core::layout& format, core::number_line_reader& reader, const std::string& line) {
    core::line_reader src = core::line_reader::from_text(line, "t");
    std::string_view view;
    src.next(view, static_cast<std::size_t>(format.read_width()));
    outcome o;
    std::array<std::int32_t, 3> head{};
    try {
        head = reader.check(src, view);
    } catch (const core::failure& e) {
        o.error = e.what();
        return o;
    }
    o.head.assign(head.begin(), head.end());
    try {
        const auto& fields = format.fields();
        if (integers_only(format)) {
            o.integers.resize(fields.size() - 3);
            reader.integers(src, view, o.integers.data());
        } else if (reals_only(format)) {
            o.reals.resize(fields.size() - 3);
            reader.reals(src, view, o.reals.data());
        } else {
            for (std::size_t n = 3; n < fields.size(); ++n)
                if (fields[n].kind == core::field_kind::real) o.reals.push_back(reader.real(src, view, n));
        }
    } catch (const core::failure& e) {
        o.error = std::string("accepted by the check, then: ") + e.what();
    }
    return o;
}

}  // namespace

TEST(FastFieldCheck, AgreesWithTheGeneralRulesForEveryByteScan) {
    const char* layouts[] = {"(3i5,140f10.2)", "(3i5,140i10)", "(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)"};
    // with the neighbours of the digits, and bytes whose low six bits are a
    // digit's or a point's
    const char changes[] = " -+./0123456789:eEdDx\tpn\xb0\xf9\xee";
    std::vector<core::byte_scan> scans;
    for (core::byte_scan s : {core::byte_scan::portable, core::byte_scan::sse2, core::byte_scan::avx2,
                             core::byte_scan::avx512, core::byte_scan::avx512_vbmi})
        if (static_cast<int>(s) <= static_cast<int>(core::widest_byte_scan())) scans.push_back(s);
    for (core::byte_scan scan : scans) {
        core::use_byte_scan(scan);
        std::mt19937 rng(77);
        for (const char* text : layouts) {
            const core::layout format(text);
            core::number_line_reader reader(format);
            int refused = 0;
            for (int round = 0; round < 1500; ++round) {
                std::string line;
                for (const core::field& f : format.fields()) line += usual_field(rng, f);
                int changed = static_cast<int>(rng() % 3);  // 0, 1 or 2 bytes
                for (int c = 0; c < changed; ++c)
                    line[rng() % line.size()] = changes[rng() % (sizeof changes - 1)];
                if (round % 50 == 0) line.resize(1 + rng() % (line.size() - 1));  // a short line reads as blanks
                const outcome want = general(format, line);
                const outcome got = fast(format, reader, line);
                refused += !want.error.empty();
                ASSERT_EQ(got.error, want.error) << "scan " << static_cast<int>(scan) << ": " << line;
                ASSERT_TRUE(got == want) << "scan " << static_cast<int>(scan) << ": " << line;
            }
            // Both kinds of line occur: the changes do break some of them.
            EXPECT_GT(refused, 100) << text;
            EXPECT_LT(refused, 1400) << text;
        }
    }
    core::use_byte_scan(core::widest_byte_scan());
}

namespace {

// A field text of width w: mostly the writer's own shape, often something
// else the general rules accept or refuse.
std::string random_field(std::mt19937& rng, int w, bool real) {
    static const char* odd[] = {"", " ", "-", "+", "1e5", "1.5E2", "12 34", "1.2.3", "1-2", "+7", "-0", "1D-1",
                                "9999999999", "-2147483648", "2147483648", ".5", "5.", "x", "\t1", "0.0000001",
                                "1+2", "--1", "1e", "NaN", "-999.00", "   -0.00"};
    std::uniform_int_distribution<int> pick(0, 99);
    std::string t;
    int r = pick(rng);
    if (r < 60) {
        char buf[32];
        if (real)
            std::snprintf(buf, sizeof buf, "%*.2f", w, (static_cast<int>(rng() % 2000000) - 1000000) / 100.0);
        else
            std::snprintf(buf, sizeof buf, "%*d", w, static_cast<int>(rng() % 4000) - 1000);
        t = buf;
    } else {
        t = odd[rng() % (sizeof odd / sizeof *odd)];
        if (rng() % 2) t.insert(0, static_cast<std::size_t>(rng() % 4), ' ');
    }
    if (static_cast<int>(t.size()) > w) t = t.substr(0, static_cast<std::size_t>(w));
    t.insert(0, static_cast<std::size_t>(w) - t.size(), ' ');
    return t;
}

}  // namespace

TEST(FastFieldCheck, RandomTableLinesReadAsTheGeneralRulesReadThem) {
    std::mt19937 rng(2024);
    for (const char* text : {"(3i5,140f10.2)", "(3i5,140i10)"}) {
        core::layout format(text);
        bool real = std::strchr(text, 'f') != nullptr;
        core::number_line_reader fast(format);
        for (int round = 0; round < 3000; ++round) {
            std::string line;
            for (int f = 0; f < 143; ++f) {
                bool odd_line = round % 3 == 0;
                std::string field = f < 3 ? random_field(rng, 5, false) : random_field(rng, 10, real);
                if (!odd_line && !(f == 17 && round % 5 == 0)) {
                    char buf[16];
                    if (f < 3) std::snprintf(buf, sizeof buf, "%5d", 1 + f);
                    else if (real) std::snprintf(buf, sizeof buf, "%10.2f", (static_cast<int>(rng() % 200000) - 100000) / 100.0);
                    else std::snprintf(buf, sizeof buf, "%10d", 1895 + static_cast<int>(rng() % 130));
                    field = buf;
                }
                line += field;
            }
            if (round % 7 == 0) line.resize(1 + rng() % (line.size() - 1));  // a short line reads as blanks
            core::line_reader a = core::line_reader::from_text(line, "t");
            core::line_reader b = core::line_reader::from_text(line, "t");
            std::string_view view;
            ASSERT_TRUE(a.next(view, 1415));
            core::record r;
            std::string general_error, fast_error;
            try {
                core::read_record(b, format, r);
            } catch (const core::failure& e) {
                general_error = e.what();
            }
            std::array<std::int32_t, 3> head{};
            std::vector<float> reals(140);
            std::vector<std::int32_t> ints(140);
            try {
                head = fast.check(a, view);
                if (real) fast.reals(a, view, reals.data());
                else fast.integers(a, view, ints.data());
            } catch (const core::failure& e) {
                fast_error = e.what();
            }
            ASSERT_EQ(fast_error, general_error) << line;
            if (!general_error.empty()) continue;
            for (int f = 0; f < 3; ++f) ASSERT_EQ(head[static_cast<std::size_t>(f)], r.integer(static_cast<std::size_t>(f)));
            for (int p = 0; p < 140; ++p) {
                if (real) {
                    float want = r.real(static_cast<std::size_t>(3 + p)), got = reals[static_cast<std::size_t>(p)];
                    ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << line << " position " << p + 1;
                } else {
                    ASSERT_EQ(ints[static_cast<std::size_t>(p)], r.integer(static_cast<std::size_t>(3 + p))) << line;
                }
            }
        }
    }
}

// Fields at the edges of the usual shape, where gathering the digits of a
// line at once could go wrong: the most digits a field may have, leading
// zeros, a sign right before the digits, minus zero, the head fields at
// the very start of the line; each read as the general rules read it, with
// every byte scan.
TEST(FastFieldCheck, FieldsAtTheEdgesOfTheUsualShape) {
    struct tcase {
        const char* layout;
        std::vector<std::string> fields;
    };
    const std::string pad(1400, ' ');
    const tcase cases[] = {
        {"(3i5,2f10.2,i10)", {"99999", "-9999", "    0", "9999999.99", "-999999.99", "-999999999"}},
        {"(3i5,2f10.2,i10)", {"00001", "   -1", "-0000", "     -0.00", "0000000.01", "0000000001"}},
        {"(3i5,2f10.2,i10)", {"   12", "  365", "  122", " 167772.15", " 167772.16", " 999999999"}},
        {"(3i5,2f10.2,i10)", {"   12", "  365", "  122", "  16777216", "   -999.00", "2147483647"}},
        {"(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)",
         {"9999", "-99", "999", "999999.9999", "-99999.9999", "99999", "-99", "     0.0000", "    -0.0000", "    0", "  0"}},
        {"(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)",
         {"-999", "  1", " 31", "   -99.9999", "  1677.7217", "-9999", "  9", "  1677.7216", "  0000.0001", "   -1", " -1"}},
    };
    for (int scan = 0; scan <= static_cast<int>(core::widest_byte_scan()); ++scan) {
        core::use_byte_scan(static_cast<core::byte_scan>(scan));
        for (const tcase& c : cases) {
            const core::layout format(c.layout);
            core::number_line_reader reader(format);
            std::string line;
            for (const std::string& f : c.fields) line += f;
            line.resize(static_cast<std::size_t>(format.read_width()), ' ');
            const outcome want = general(format, line);
            const outcome got = fast(format, reader, line);
            EXPECT_EQ(got.error, want.error) << "scan " << scan << ": " << line;
            EXPECT_TRUE(got == want) << "scan " << scan << ": " << line;
        }
    }
    core::use_byte_scan(core::widest_byte_scan());
}

// A usual real field's digits below 2^24 become a value by one division in
// single precision: digits and power of ten are both exact there, so the
// quotient is the correctly rounded one, which the double route gives too.
// Every such digit string of the layouts' decimals, both routes.
TEST(FastFieldCheck, SingleDivisionBelowTwoToTheTwentyFourGivesTheDoubleRoutesValue) {
    for (int decimals : {2, 4}) {
        const float scale_f = decimals == 2 ? 100.0f : 10000.0f;
        const double scale_d = decimals == 2 ? 100.0 : 10000.0;
        long differ = 0;
        for (std::int32_t v = 0; v < (1 << 24); ++v) {
            float a = static_cast<float>(v) / scale_f;
            float b = static_cast<float>(static_cast<double>(v) / scale_d);
            differ += std::memcmp(&a, &b, 4) != 0;
        }
        EXPECT_EQ(differ, 0) << decimals << " decimals";
    }
}
