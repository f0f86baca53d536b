// Options of every program: --help and --version, as the only argument,
// answered before any input is read; the options that come before a
// program's arguments (core/base/options.hpp) and --min-coverage read and
// checked before any input is read; every other argument as the program
// took it before it took options.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/options.hpp"
#include "core/series/coverage.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

const char* const usage_4 = " USAGE: <YY> <MM> <DD> <STATE/REGION> < Input File\n";
const char* const usage_5 = " USAGE: <YY> <MM> <DD> <ELEM> <STATE/REGION> < Input File \n";

// One row per program. `helpx` is what `PROGRAM --helpx` gives with a
// directory on standard input: the programs that read options refuse it
// as an unknown option; rankmap and rankchart write their usage line for
// the blank arguments after it.
// `PROGRAM --help x` gives the same, since "--help" counts only as the
// only argument, unless the row says otherwise.
struct outcome {
    int status;
    std::string out, err;
};
struct program_row {
    std::string name;
    outcome helpx;
    // What "PROGRAM --help x" gives, where it differs from "--helpx": a
    // program that reads options (before its arguments, or anywhere among
    // them) answers "--help" among them with its help (status 0 and
    // "Usage:" on top), one that tests its arguments reads "--help" as a
    // number.
    std::optional<outcome> help_x = std::nullopt;
    bool reads_options = false;
};

outcome unknown(const std::string& name) {
    return {1, "", name + ": unknown option '--helpx' (see " + name + " --help)\n"};
}

const std::vector<program_row> programs = {
    {"nowreport", unknown("nowreport"), std::nullopt, true},
    {"datereport", unknown("datereport"), std::nullopt, true},
    {"spanreport", unknown("spanreport"), std::nullopt, true},
    {"highreport", unknown("highreport"), std::nullopt, true},
    {"lowreport", unknown("lowreport"), std::nullopt, true},
    {"elemreport", unknown("elemreport"), std::nullopt, true},
    {"fulltable", unknown("fulltable"), std::nullopt, true},
    {"topten", unknown("topten"), std::nullopt, true},
    {"topten-trace", unknown("topten-trace"), std::nullopt, true},
    {"ghcnimport", unknown("ghcnimport"), std::nullopt, true},
    {"regionseries", unknown("regionseries"), std::nullopt, true},
    {"rankmap", unknown("rankmap"), std::nullopt, true},
    {"rankchart", unknown("rankchart"), std::nullopt, true},
    {"rankpage", unknown("rankpage"), std::nullopt, true},
};

// Standard input is a directory, so a program that reads it fails; and
// fulltable's table directory is a scratch one, whatever the build's is.
run_result run_without_input(const std::string& name, const std::vector<std::string>& args) {
    run_options o;
    o.input_file = scratch_dir();
    o.env = {{"RANKS_ALL_DIR", scratch_dir()}};
    return run(program(name), args, "", o);
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(Options, VersionAndHelpWithoutReadingInput) {
    for (const program_row& p : programs) {
        SCOPED_TRACE(p.name);
        run_result v = run_without_input(p.name, {"--version"});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, p.name + " (window-ranks) " SUITE_VERSION "\n");
        EXPECT_EQ(v.err, "");

        run_result h = run_without_input(p.name, {"--help"});
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.err, "");
        EXPECT_EQ(h.out.rfind("Usage: " + p.name + " ", 0), 0u) << h.out;
        EXPECT_NE(h.out.find("\n  --help "), std::string::npos) << h.out;
        EXPECT_NE(h.out.find("\n  --version "), std::string::npos) << h.out;
        EXPECT_TRUE(ends_with(h.out, "\nSee " + p.name + "(1) for the whole manual.\n")) << h.out;
    }
}

TEST(Options, OtherArgumentsAsBefore) {
    for (const program_row& p : programs) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--helpx"}, {"--help", "x"}}) {
            SCOPED_TRACE(p.name + " " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
            run_result r = run_without_input(p.name, args);
            bool help_x = args.size() > 1;
            if (help_x && p.reads_options) {
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out.rfind("Usage: " + p.name + " ", 0), 0u) << r.out;
                continue;
            }
            const outcome& want = help_x && p.help_x ? *p.help_x : p.helpx;
            EXPECT_EQ(r.status, want.status);
            EXPECT_EQ(r.out, want.out);
            EXPECT_EQ(r.err, want.err);
        }
    }
}

TEST(Options, EveryProgramHasAManualPageAndEveryPageARow) {
    std::set<std::string> pages, rows;
    for (const std::string& f : list_dir(std::string(SUITE_SOURCE_DIR) + "/man"))
        if (ends_with(f, ".1")) pages.insert(f.substr(0, f.size() - 2));
    for (const program_row& p : programs) rows.insert(p.name);
    EXPECT_EQ(pages, rows) << "each program needs a row above and a page man/PROGRAM.1";
}

// ---- the options before a program's arguments ----

namespace {

struct read_options {
    int first = 0;  // index of the first argument
    int percent = 0;
    std::string failure;
};

read_options read(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    read_options r;
    core::coverage_rule rule;
    r.failure = failure_text([&] {
        r.first = core::read_leading_options(static_cast<int>(args.size()), argv.data(),
                                             {core::min_coverage_option(rule)});
    });
    r.percent = rule.percent;
    return r;
}

}  // namespace

TEST(LeadingOptions, TakenBeforeTheArgumentsInEitherFormLastStanding) {
    struct row {
        std::vector<std::string> args;
        int first, percent;
    } rows[] = {
        {{"--min-coverage", "90", "NY"}, 3, 90},
        {{"--min-coverage=90", "NY"}, 2, 90},
        {{"--min-coverage", "5", "--min-coverage=7", "x", "--min-coverage=9"}, 4, 7},
        {{"--min-coverage", "100"}, 3, 100},
        {{}, 1, 0},
        // The first argument that is not "--" and a letter ends the
        // options: a region code, a year, "-", "--", "-5", "--5".
        {{"NY", "--min-coverage", "5"}, 1, 0},
        {{"--", "--min-coverage", "5"}, 1, 0},
        {{"-", "x"}, 1, 0},
        {{"-x"}, 1, 0},
        {{"--5"}, 1, 0},
        {{"---x"}, 1, 0},
        {{""}, 1, 0},
        {{"--min-coverage", "50", "-5", "1", "1", "--x"}, 3, 50},
    };
    for (const row& r : rows) {
        read_options got = read(r.args);
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
        EXPECT_EQ(got.failure, "(no failure)");
        EXPECT_EQ(got.first, r.first);
        EXPECT_EQ(got.percent, r.percent);
    }
}

TEST(LeadingOptions, UnknownMissingOrMalformedIsOneLine) {
    const std::string needs = "a whole number of percent from 1 to 100";
    struct row {
        std::vector<std::string> args;
        std::string failure;
    } rows[] = {
        {{"--min-coverage"}, "option --min-coverage needs " + needs},
        {{"--min-coverage="}, "option --min-coverage takes " + needs + ", not ''"},
        {{"--min-coverage", "--min-coverage", "5"}, "option --min-coverage takes " + needs + ", not '--min-coverage'"},
        {{"--min-cover", "5", "NY"}, "unknown option '--min-cover' (see window-ranks --help)"},
        {{"--min-coverage", "5", "--Min-coverage=5"}, "unknown option '--Min-coverage=5' (see window-ranks --help)"},
        {{"--min-coveragex=5"}, "unknown option '--min-coveragex=5' (see window-ranks --help)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0]);
        EXPECT_EQ(read(r.args).failure, r.failure);
    }
}

// A whole number from 1 to 100 in decimal digits, exactly; 100 x counted
// against PERCENT x days in integers, so 27 of 30 days is 90 % and 26 is
// not.
TEST(LeadingOptions, CoveragePercentAndItsRule) {
    for (auto [text, value] : std::vector<std::pair<std::string, int>>{
             {"1", 1}, {"100", 100}, {"090", 90}, {"0000000100", 100}, {"7", 7}}) {
        EXPECT_EQ(core::read_coverage_percent(text), value) << text;
    }
    for (std::string text : {"0", "101", "1000", "9x", "", "+5", " 5", "5 ", "-5", "1e2", "90%", "0x10", "5.0",
                                    "99999999999999999999", "00000000000000000000"}) {
        EXPECT_EQ(failure_text([&] { core::read_coverage_percent(text); }),
                  "option --min-coverage takes a whole number of percent from 1 to 100, not " +
                      core::quoted(text)) << text;
    }
    struct row {
        int percent, counted, days;
        bool counts;
    } rows[] = {
        {90, 27, 30, true},  {90, 26, 30, false}, {86, 26, 30, true},  {87, 26, 30, false},
        {100, 365, 365, true}, {100, 364, 365, false}, {1, 1, 100, true}, {1, 1, 101, false},
        {1, 0, 1, false},    {50, 1, 2, true},    {34, 1, 3, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(core::coverage_rule{r.percent}.counts(r.counted, r.days), r.counts)
            << r.counted << " of " << r.days << " at " << r.percent;
    // The fewest counted days that count, as the table builder takes them:
    // the first count the rule accepts, found by trying each in turn.
    for (int percent = 1; percent <= 100; ++percent)
        for (int days = 1; days <= 366; ++days) {
            const core::coverage_rule rule{percent};
            int fewest = 0;
            while (!rule.counts(fewest, days)) ++fewest;
            ASSERT_EQ(rule.fewest_counted(days), fewest) << days << " days at " << percent;
        }
}

namespace {

// The programs that take --min-coverage, each with arguments that would
// run it.
struct coverage_program {
    std::string name;
    std::vector<std::string> args;
};
const std::vector<coverage_program> coverage_programs = {
    {"nowreport", {}},
    {"datereport", {"2000", "1", "1", "RG"}},
    {"spanreport", {"2000", "1", "1", "RG"}},
    {"highreport", {"2000", "1", "1", "RG"}},
    {"lowreport", {"2000", "1", "1", "RG"}},
    {"elemreport", {"2000", "1", "1", "TAVG", "RG"}},
    {"fulltable", {"RG"}},
};

}  // namespace

// Refused with one line and status 1 before any input is read (standard
// input is a directory, which would fail otherwise) and before any file is
// made, fulltable's table and its temporary copy included.
TEST(LeadingOptions, EveryRankingProgramRefusesBadOptionsBeforeReadingInput) {
    struct bad {
        std::vector<std::string> options;
        bool with_args;
        std::string message;  // after "PROGRAM: "
    } cases[] = {
        {{"--min-coverage"}, false, "option --min-coverage needs a whole number of percent from 1 to 100"},
        {{"--min-coverage", "0"}, true, "option --min-coverage takes a whole number of percent from 1 to 100, not '0'"},
        {{"--min-coverage=101"}, true, "option --min-coverage takes a whole number of percent from 1 to 100, not '101'"},
        {{"--min-coverage", "9x"}, true, "option --min-coverage takes a whole number of percent from 1 to 100, not '9x'"},
        {{"--colour", "red"}, true, "unknown option '--colour' (see PROGRAM --help)"},
        {{"--min-coverage", "90", "--colour=red"}, true, "unknown option '--colour=red' (see PROGRAM --help)"},
    };
    for (const coverage_program& p : coverage_programs)
        for (const bad& b : cases) {
            std::vector<std::string> args = b.options;
            if (b.with_args) args.insert(args.end(), p.args.begin(), p.args.end());
            SCOPED_TRACE(p.name + " " + args[0]);
            const std::string cwd = scratch_dir(), tables = scratch_dir();
            run_options o;
            o.cwd = cwd;
            o.input_file = scratch_dir();
            o.env = {{"RANKS_ALL_DIR", tables}};
            run_result r = run(program(p.name), args, "", o);
            std::string message = b.message;
            if (message.find("PROGRAM") != std::string::npos) message.replace(message.find("PROGRAM"), 7, p.name);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, p.name + ": " + message + "\n");
            EXPECT_TRUE(list_dir(cwd).empty());
            EXPECT_TRUE(list_dir(tables).empty());
        }
}

// Options first, then the usage check of a program that tests its
// arguments, as before: blank arguments after good options write the usage
// line (status 0) and read nothing.
TEST(LeadingOptions, BlankArgumentsAfterTheOptionsStillWriteTheUsageLine) {
    for (const coverage_program& p : coverage_programs) {
        if (p.args.size() < 4) continue;
        SCOPED_TRACE(p.name);
        run_result r = run_without_input(p.name, {"--min-coverage", "90"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, p.name == "elemreport" ? usage_5 : usage_4);
        EXPECT_EQ(r.err, "");
        run_result three = run_without_input(p.name, {"--min-coverage=90", "2000", "1", "1"});
        EXPECT_EQ(three.out, p.name == "elemreport" ? usage_5 : usage_4);
    }
}

// Command lines whose arguments begin with a hyphen but not with "--" and
// a letter work as they did: fulltable's region code "-x" or "--5" (cut to
// "--"), nowreport's ignored arguments, a year "-5" and a region "--x" in
// last place. Only an argument of "--" and a letter before the others is
// an option.
TEST(LeadingOptions, ArgumentsThatBeginWithAHyphenAreArgumentsAsBefore) {
    const std::string input = daily_line(1896, 1, 1, 10.0, 0.0);
    for (auto [arg, table] : std::vector<std::pair<std::string, std::string>>{{"-x", "-x_ranks_all.txt"},
                                                                            {"--5", "--_ranks_all.txt"}}) {
        SCOPED_TRACE(arg);
        const std::string dir = scratch_dir();
        run_options o;
        o.env = {{"RANKS_ALL_DIR", dir}};
        run_result r = run(program("fulltable"), {arg}, input, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{table});
        for (const std::string& f : list_dir(dir)) std::remove((dir + "/" + f).c_str());
    }

    const std::string plain = run(program("nowreport"), {}, input).out;
    ASSERT_NE(plain, "");
    EXPECT_EQ(run(program("nowreport"), {"-x", "--help", "--min-coverage"}, input).out, plain);
    EXPECT_EQ(run(program("nowreport"), {"--", "--bogus"}, input).out, plain);

    const std::string dir = scratch_dir();
    run_options in_dir;
    in_dir.cwd = dir;
    run_result r = run(program("spanreport"), {"-5", "1", "1", "--min-coverage"}, input, in_dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"--min-coverage_ranks", "--min-coverage_ts"}));
}
