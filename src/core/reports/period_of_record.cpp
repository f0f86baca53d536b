#include "core/reports/period_of_record.hpp"

#include <unistd.h>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/text.hpp"
#include "core/series/calendar.hpp"
#include "core/series/durations.hpp"

namespace core {

date reference_date(const date& requested, const date& last) {
    if (last.year <= requested.year && last.month <= requested.month && last.day <= requested.day) return last;
    return requested;
}

day_rule rule_of_element(std::string_view element, const coverage_rule& coverage, int index) {
    std::string_view name = without_trailing_blanks(element);
    if (name == "TAVG") return rule_mean;
    if (name == "TMIN") return rule_tmin_by_tmax;
    if (name == "TMAX") return rule_tmax;
    if (coverage.on())
        throw failure("argument " + std::to_string(index) + ": element " + quoted(name) +
                      " is not TAVG, TMIN or TMAX, so " + min_coverage_name + " has nothing to rank");
    return rule_nothing;
}

status_figures period_of_record_status(daily_series& series, const date& requested, day_rule rule,
                                       const coverage_rule& coverage) {
    const date ref = reference_date(requested, series.last_date);
    const int d = static_cast<int>(day_of_year(ref.year, ref.month, ref.day));
    const int last_year = series.last_date.year;
    extend_next_year(series, last_year);

    if (coverage.on()) rule = every_value_present(rule);
    // Under a coverage rule a year that counts has its mean whatever its
    // sign; without one a value is shown, averaged and ranked by its sign.
    const bool any_sign = coverage.on();

    status_figures figures{ref, {}};
    ranked_window w;
    for (int i = 0; i < durations_11.size; ++i) {
        const ending_window window = window_ending_on(durations_11, i, d);
        const int j = window.start, k = window.length;
        const int e = end_year(j, k, last_year, d);
        const int current = end_year(j, k, ref.year, d);

        // Each year's value: the days added from the last one down, the sum
        // divided by the count only when it is positive; under a coverage
        // rule, only the years whose window counts, each with its mean.
        w.mean.clear();
        w.year.clear();
        for (int y = first_year; y <= e; ++y) {
            window_sum s = sum_window(series, y, j, k, rule, day_order::descending);
            if (coverage.on()) {
                if (!coverage.counts(s.count, k)) continue;
                w.mean.push_back(s.sum / static_cast<float>(s.count));
            } else {
                w.mean.push_back(s.sum > 0.0f ? s.sum / static_cast<float>(s.count) : s.sum);
            }
            w.year.push_back(y);
        }
        w.nyears = coverage.on() ? static_cast<int>(w.year.size()) : e - (first_year - 1);
        rank_window(w);

        // A value enters the total (and shows in the series file) when it is
        // zero or more; the current year is ranked only with a positive one.
        duration_status line{window.label, w.nyears, no_rank, no_rank, no_value, no_value, no_value,
                             no_value, no_value, {}};
        line.days = k;
        line.start = date_of_slot(current, j);
        line.end = date_of_slot(current, j + k - 1);
        bool ranked = false;
        float total = 0.0f;
        for (int p = 1; p <= w.filled(); ++p) {
            float v = w.mean[static_cast<std::size_t>(p - 1)];
            std::int32_t y = w.year[static_cast<std::size_t>(p - 1)];
            float shown = missing;
            if (any_sign || v >= 0.0f) {
                total = total + v;
                shown = v;
            }
            if (y == current && (any_sign || v > 0.0f)) {
                ranked = true;
                line.cold_rank = p;
                line.warm_rank = w.nyears - p + 1;
                line.value = v;
            }
            line.ranked.push_back({w.nyears - p + 1, y + window.year_shift, shown, any_sign || v >= 0.0f});
        }
        line.has_rank = ranked;
        if (ranked) {
            float average = total / static_cast<float>(w.nyears);
            line.anomaly = line.value - average;
        }
        figures.durations.push_back(std::move(line));
    }
    return figures;
}

void run_period_of_record(const date& requested, const output_names& names, day_rule rule,
                          const report_options& options) {
    line_reader input(STDIN_FILENO, "standard input");
    daily_series series = read_daily_series(input);
    status_files files(names, options.format);
    files.write(period_of_record_status(series, requested, rule, options.coverage));
    files.commit();
}

}  // namespace core
