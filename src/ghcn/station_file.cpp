/*
 * Checks GHCN-Daily station files line by line and hands the TMAX and TMIN values of each accepted
 * line to the owner's sink. read_file opens a file or standard input and picks a mapped or an
 * inflating line reader. read empties the per-file station index and repeat table, then a
 * file_reader reads every line. That reader fixes the file's form from its first non-empty line
 * and checks each line's columns or fields. It numbers stations as sources in the owner's list,
 * which is shared across files, and refuses repeated keys. It fills one reused month_values buffer
 * for the sink.
 */
#include "ghcn/station_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/series/calendar.hpp"
#include "core/base/failure.hpp"
#include "core/base/text.hpp"
#include "ghcn/gzip.hpp"

namespace ghcn {

namespace {

// GHCN-Daily gives this value for a day without a reading. It makes the day absent and skips the
// day-of-month and absolute-zero checks.
constexpr std::int32_t no_value = -9999;

using core::is_digit;

bool is_code_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z'); }
bool is_flag_char(char c) { return c == ' ' || is_code_char(c) || (c >= 'a' && c <= 'z'); }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

bool all_code_chars(std::string_view s) {
    for (char c : s)
        if (!is_code_char(c)) return false;
    return true;
}

std::int32_t number_of(std::string_view digits) {
    std::int32_t v = 0;
    // The callers pass at most five digits, so the result stays far inside int32.
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// A value: blanks, an optional minus sign, then at least one digit and
// nothing else (the .dly value is right-justified in its five columns).
bool read_value(std::string_view s, std::int32_t& v) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    std::string_view digits = s.substr(i);
    if (!all_digits(digits)) return false;
    v = number_of(digits);
    if (negative) v = -v;
    return true;
}

int element_of(std::string_view e) {
    if (e == "TMAX") return tmax_element;
    if (e == "TMIN") return tmin_element;
    // Other elements give -1: their lines are still checked, but nothing is handed on.
    return -1;
}

// Columns `first` to `last` (from 1) of the current line of `input`.
[[noreturn]] void bad_line(const core::line_reader& input, std::size_t first, std::size_t last,
                           const std::string& what, std::string_view text) {
    throw core::failure(input.where(first, last) + ": " + what + " " + core::quoted(text));
}

std::string month_length_text(int year, int month) {
    return std::to_string(days_in_month(year, month)) + "-day month";
}

// The key of a station's line of one element and month (day 0) or date, to
// find a repeat: source, year x 12 + month - 1 (below 2^17 for years of
// four digits), day and element.
std::uint64_t line_key(std::uint32_t source, std::int32_t year, std::int32_t month, int day, int element) {
    // From bit 0, the fields are: the element (1 bit), the day 0 to 31 (5 bits), the month index
    // (17 bits), then the source from bit 23. Example: source 2, March 2024, day 0, TMIN gives 2
    // << 23 | 24290 << 6 | 1.
    return static_cast<std::uint64_t>(source) << 23 |
           static_cast<std::uint64_t>(year * 12 + month - 1) << 6 | static_cast<std::uint64_t>(day) << 1 |
           static_cast<std::uint64_t>(element);
}

}  // namespace

// Reads the lines of one file, handing on the values of its TMAX and TMIN
// lines.
class station_reader::file_reader {
public:
    file_reader(core::line_reader& input, station_reader& owner) : input_(input), owner_(owner) {}

    file_form read() {
        std::string_view line;
        while (input_.next(line, kept_length)) {
            if (line.empty()) continue;
            // The first non-empty line fixes the form: any comma there means CSV. Every later line
            // of the file is then read in that form.
            if (form_ == file_form::none)
                form_ = line.find(',') != std::string_view::npos ? file_form::csv : file_form::dly;
            if (form_ == file_form::dly)
                dly_line(line);
            else
                csv_line(line);
        }
        // This is checked only after the last line, so a file holding only other elements is read
        // and checked in full, then refused.
        if (!any_element_) throw core::failure(input_.name() + ": no TMAX or TMIN line");
        return form_;
    }

private:
    // The source of a station of this file, added when its first line is
    // read. Lines of one station mostly follow one another, so the last one
    // is tried first.
    std::uint32_t source_of(std::string_view station) {
        std::vector<std::string>& sources = owner_.sources_;
        if (has_last_ && sources[last_] == station) return last_;
        // A new station is offered the next free number, sources.size(), which emplace_back then
        // makes its index in sources.
        auto [at, added] = owner_.index_.try_emplace(std::string(station), static_cast<std::uint32_t>(sources.size()));
        if (added) {
            // The cap keeps every source number below no_source, which joined_record uses to mark
            // an unclaimed day.
            if (sources.size() >= 0xfffffffeu) throw core::failure(input_.name() + ": too many stations");
            sources.emplace_back(station);
        }
        last_ = at->second;
        has_last_ = true;
        return last_;
    }

    // The line number of an earlier line of the same key, or 0 for none.
    long long repeat_of(std::uint64_t key) {
        // The first line of a key stays in first_line_. A later line with the same key gets that
        // line number back.
        auto [at, added] = owner_.first_line_.try_emplace(key, input_.line_number());
        return added ? 0 : at->second;
    }

    // A value of an element on a day: the checks every line gets, and for
    // TMAX and TMIN the absolute-zero check.
    void check_value(std::int32_t v, int element, int year, int month, int day, std::size_t first,
                     std::size_t last, std::string_view text) {
        // A missing value is not checked further, so an empty 31st slot in a 30-day month passes.
        if (v == no_value) return;
        if (day > days_in_month(year, month))
            bad_line(input_, first, last,
                     "value for day " + std::to_string(day) + " of a " + month_length_text(year, month), text);
        if (element >= 0 && v < lowest_tenths)
            bad_line(input_, first, last, "temperature below absolute zero", text);
    }

    void dly_line(std::string_view line) {
        // The length is checked before any substr, so every fixed column below exists.
        if (line.size() != dly_length)
            bad_line(input_, 1, line.size(),
                     line.size() > dly_length ? "line longer than the 269 columns of a .dly line"
                                              : std::to_string(line.size()) + (line.size() == 1 ? " column" : " columns") +
                                                    ", not the 269 of a .dly line",
                     line);
        // Columns from 0: station 0 to 10, year 11 to 14, month 15 and 16, element 17 to 20, then
        // 31 groups of eight.
        std::string_view station = line.substr(0, 11);
        if (!all_code_chars(station)) bad_line(input_, 1, 11, "malformed station id", station);
        std::string_view year_text = line.substr(11, 4), month_text = line.substr(15, 2);
        if (!all_digits(year_text)) bad_line(input_, 12, 15, "malformed year", year_text);
        if (!all_digits(month_text)) bad_line(input_, 16, 17, "malformed month", month_text);
        std::int32_t year = number_of(year_text), month = number_of(month_text);
        if (month < 1 || month > 12) bad_line(input_, 16, 17, "month outside 1 to 12", month_text);
        std::string_view element_text = line.substr(17, 4);
        if (!all_code_chars(element_text)) bad_line(input_, 18, 21, "malformed element", element_text);
        int element = element_of(element_text);

        month_values& v = values_;
        for (int i = 0; i < 31; ++i) {
            // Day i's group is a 5-column value followed by the measurement, quality and source
            // flags. Day 31 ends at 21 + 8 x 31 = 269.
            std::size_t at = 21 + 8 * static_cast<std::size_t>(i);
            std::string_view value_text = line.substr(at, 5);
            if (!read_value(value_text, v.tenths[i]))
                bad_line(input_, at + 1, at + 5, "malformed value of day " + std::to_string(i + 1), value_text);
            check_value(v.tenths[i], element, year, month, i + 1, at + 1, at + 5, value_text);
            static const char* const flag_names[] = {"measurement", "quality", "source"};
            for (std::size_t f = 0; f < 3; ++f)
                if (!is_flag_char(line[at + 5 + f]))
                    bad_line(input_, at + 6 + f, at + 6 + f,
                             std::string("malformed ") + flag_names[f] + " flag of day " + std::to_string(i + 1),
                             line.substr(at + 5 + f, 1));
            // A present value is flagged when its quality flag, the second flag column, is not
            // blank.
            v.state[i] = v.tenths[i] == no_value ? absent : line[at + 6] == ' ' ? reported : flagged;
        }
        if (element < 0) return;
        any_element_ = true;
        std::uint32_t source = source_of(station);
        // Day 0 stands for the whole month, since one .dly line covers all of it. The repeat check
        // comes before the year check, so a repeated line from before first_year still fails.
        if (long long first = repeat_of(line_key(source, year, month, 0, element)))
            bad_line(input_, 1, 21, "repeated station, month and element (first on line " + std::to_string(first) + ")",
                     line.substr(0, 21));
        if (year < core::first_year) return;
        v.source = source;
        v.year = year;
        v.month = month;
        v.element = element;
        v.first_day = 1;
        v.last_day = 31;
        owner_.take_(v);
    }

    void csv_line(std::string_view line) {
        // The eight fields and the column where each starts.
        std::string_view field[8];
        std::size_t start[8];
        std::size_t count = 0, from = 0;
        for (;;) {
            // Every field is counted but only the first eight are kept, so a line with extra
            // commas still reports its true count. Example: "A,B" fails as "2 fields". start holds
            // 1-based columns.
            std::size_t comma = line.find(',', from);
            std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            if (count < 8) {
                field[count] = line.substr(from, end - from);
                start[count] = from + 1;
            }
            ++count;
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
        if (count != 8)
            bad_line(input_, 1, line.size(),
                     std::to_string(count) + (count == 1 ? " field" : " fields") + ", not the 8 of a CSV line", line);
        auto bad = [&](int i, const std::string& what, std::string_view text) {
            // The complaint spans the field's columns, or only its start column when the field is
            // empty.
            bad_line(input_, start[i], start[i] + (field[i].empty() ? 0 : field[i].size() - 1), what, text);
        };
        if (field[0].size() != 11 || !all_code_chars(field[0])) bad(0, "malformed station id", field[0]);
        std::string_view date = field[1];
        if (date.size() != 8 || !all_digits(date)) bad(1, "malformed date", date);
        std::int32_t year = number_of(date.substr(0, 4)), month = number_of(date.substr(4, 2)),
                     day = number_of(date.substr(6, 2));
        if (month < 1 || month > 12) bad(1, "month outside 1 to 12", date);
        if (day < 1 || day > 31) bad(1, "day outside 1 to 31", date);
        if (field[2].size() != 4 || !all_code_chars(field[2])) bad(2, "malformed element", field[2]);
        int element = element_of(field[2]);
        std::string_view value_text = field[3];
        std::int32_t value = 0;
        bool sign = !value_text.empty() && value_text[0] == '-';
        // A value is an optional minus and one to five digits with no blanks, which is stricter
        // than read_value alone. Example: "-2731" passes; "123456", "-" and " 12" fail.
        if (value_text.size() > 5u + sign || !all_digits(value_text.substr(sign)) || !read_value(value_text, value))
            bad(3, "malformed value", value_text);
        static const char* const flag_names[] = {"measurement", "quality", "source"};
        for (int f = 4; f <= 6; ++f)
            if (field[f].size() > 1 || (field[f].size() == 1 && !is_flag_char(field[f][0])))
                bad(f, std::string("malformed ") + flag_names[f - 4] + " flag", field[f]);
        if (!field[7].empty() && (field[7].size() != 4 || !all_digits(field[7])))
            bad(7, "malformed observation time", field[7]);
        // These are check_value's day-of-month and absolute-zero checks, reported on the date or
        // value field.
        if (value != no_value && day > days_in_month(year, month))
            bad(1, "value for day " + std::to_string(day) + " of a " + month_length_text(year, month), date);
        if (element >= 0 && value != no_value && value < lowest_tenths)
            bad(3, "temperature below absolute zero", value_text);
        if (element < 0) return;
        any_element_ = true;
        std::uint32_t source = source_of(field[0]);
        if (long long first = repeat_of(line_key(source, year, month, day, element)))
            bad_line(input_, 1, start[2] + 3,
                     "repeated station, date and element (first on line " + std::to_string(first) + ")",
                     line.substr(0, start[2] + 3));
        // A missing CSV value adds nothing, whereas a .dly line hands its missing slots on as
        // absent.
        if (year < core::first_year || value == no_value) return;
        month_values& v = values_;
        v.source = source;
        v.year = year;
        v.month = month;
        v.element = element;
        // Only slot day - 1 is written; the other slots keep what earlier lines left. first_day
        // and last_day make the sink read this slot alone.
        v.first_day = v.last_day = day;
        v.tenths[day - 1] = value;
        // An empty or blank QFLAG counts as reported; anything else counts as flagged.
        v.state[day - 1] = field[5].empty() || field[5] == " " ? reported : flagged;
        owner_.take_(v);
    }

    core::line_reader& input_;
    station_reader& owner_;
    month_values values_{};
    std::uint32_t last_ = 0;
    bool has_last_ = false;
    file_form form_ = file_form::none;
    bool any_element_ = false;
};

station_reader::station_reader(sink take) : take_(std::move(take)) {}

file_form station_reader::read(core::line_reader& input) {
    // What finding a repeat needs is kept for one file at a time.
    index_ = {};
    first_line_ = {};
    file_form form = file_reader(input, *this).read();
    index_ = {};
    first_line_ = {};
    return form;
}

file_form station_reader::read_file(const std::string& name) {
    bool standard_input = name == "-";
    std::string label = standard_input ? "standard input" : name;
    int fd = standard_input ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw core::failure(core::system_error("cannot open", name));
    // The descriptor is closed on every way out of this function, a throw included, but standard
    // input is never closed.
    struct closer {
        int fd;
        bool own;
        ~closer() {
            if (own) ::close(fd);
        }
    } close_at_end{fd, !standard_input};
    // A plain regular file is mapped by the line reader; anything else goes
    // through the source that inflates gzip data and passes the rest.
    if (plain_regular_file(fd)) {
        core::line_reader input(fd, label);
        return read(input);
    }
    inflating_source source(fd, label);
    // The line reader pulls its bytes through this callback. Because source is declared before
    // input, it is destroyed after input.
    core::line_reader input([&source](char* to, std::size_t n) { return source.read(to, n); }, label);
    return read(input);
}

}  // namespace ghcn
