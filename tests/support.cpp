/*
 * Runs built programs in forked children whose standard streams are redirected to files in a fresh
 * scratch directory, and removes every scratch directory at exit through a static object's
 * destructor. A second static object removes RANKS_ALL_DIR at start, so children inherit the
 * tests' environment without it. The file, directory and text helpers serve run and the tests.
 */
#include "support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/failure.hpp"

namespace test_support {

namespace {

// Never destroyed: the cleanup below runs at exit, after function-local
// statics made later than it are already gone.
std::vector<std::string>& scratch_dirs() {
    static auto* dirs = new std::vector<std::string>;
    return *dirs;
}

struct cleanup {
    ~cleanup() {
        for (const std::string& d : scratch_dirs()) {
            // Write permission is restored first because rm cannot delete entries inside a
            // directory a test left read-only; a failing command is ignored.
            std::string cmd = "chmod -R u+w '" + d + "' 2>/dev/null; rm -rf '" + d + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }
} cleanup_at_exit;

// A RANKS_ALL_DIR that a developer keeps in the shell would move the tables
// of every fulltable the tests start; only the tests that set it get it.
struct clear_environment {
    clear_environment() { ::unsetenv("RANKS_ALL_DIR"); }
} clear_environment_at_start;

}  // namespace

std::string program(const std::string& name) { return std::string(SUITE_BIN_DIR) + "/" + name; }

std::string scratch_dir() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp rewrites the trailing XXXXXX in place,
    // hence the writable char copy.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/suite-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    // Registered before returning, so the directory is removed at exit even when the test fails.
    scratch_dirs().push_back(buf.data());
    return buf.data();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order, so the names are sorted for stable comparisons.
    std::sort(names.begin(), names.end());
    return names;
}

run_result run(const std::string& prog, const std::vector<std::string>& args, const std::string& input,
               const run_options& options) {
    std::string tmp = scratch_dir();
    // With input_file set, `input` is ignored and that path is opened as it is.
    std::string in_path = options.input_file.empty() ? tmp + "/stdin" : options.input_file;
    if (options.input_file.empty()) write_file(in_path, input);
    std::string out_path = options.stdout_path.empty() ? tmp + "/stdout" : options.stdout_path;
    std::string err_path = tmp + "/stderr";
    std::string cwd = options.cwd.empty() ? tmp : options.cwd;

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = ::open(in_path.c_str(), O_RDONLY);
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 marks a failed redirection or chdir, apart from 127 for a failed execv; both reach
        // the caller as run_result.status.
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Closed after dup2, so the program starts with that descriptor absent.
        if (options.close_stdin) ::close(0);
        if (options.close_stdout) ::close(1);
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        if (options.file_size_limit >= 0) {
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.file_size_limit);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        }
        // The alarm survives execv, so a hanging program dies of SIGALRM and reports 128 + 14 =
        // 142.
        if (options.hang_limit > 0) ::alarm(options.hang_limit);
        if (options.address_space_limit >= 0) {
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.address_space_limit);
            ::setrlimit(RLIMIT_AS, &rl);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(prog.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    run_result r;
    // A program killed by signal 9 gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // When output goes to stdout_path, out stays empty.
    if (options.stdout_path.empty()) r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

std::string daily_line(int year, int month, int day, double tmax, double tmin) {
    char buf[128];
    // Field widths 4+3+3+11+11+5+3 place TMIN at column 40 and total 70 columns; TMAX fills
    // columns 10 to 20, and the other fields are zeros.
    std::snprintf(buf, sizeof buf, "%4d%3d%3d%11.4f%11.4f%5d%3d%11.4f%11.4f%5d%3d\n", year, month, day, tmax, 0.0, 0,
                  0, tmin, 0.0, 0, 0);
    return buf;
}

core::daily_series extended_series(const std::string& text) {
    core::line_reader in = core::line_reader::from_text(text, "standard input");
    core::daily_series s = core::read_daily_series(in);
    // Extended with the series' own last year as the bound, as fulltable ranks it.
    core::extend_next_year(s, s.last_date.year);
    return s;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text gives no lines; a final line without a line feed is kept, and a trailing line
    // feed adds no empty line.
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

std::string failure_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const core::failure& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace test_support
