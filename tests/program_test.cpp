// The program runner: the end of a run, a failure and the body's status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "core/record/record.hpp"
#include "support.hpp"

namespace {

// Runs `body` as a program in a child process through run_program, with
// standard output and standard error captured.
struct child_result {
    // Exit status of the child, or 128 plus the signal number if a signal ended it, so SIGKILL (9)
    // reads as 137.
    int status;
    std::string out, err;
};
// The child sends descriptors 1 and 2 to fresh files in a scratch directory and leaves through
// _exit with run_program's result, so the parent's test state is not torn down there. The parent
// waits for the child before reading both files.
child_result run_in_child(int (*body)(int, char**)) {
    std::string dir = test_support::scratch_dir();
    std::string out = dir + "/out", err = dir + "/err";
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        char name[] = "prog";
        char* argv[] = {name, nullptr};
        ::_exit(core::run_program("prog", body, 1, argv));
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return {WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws), test_support::read_file(out),
            test_support::read_file(err)};
}

// The test expects end_run to end the process with status 0. Each plain line comes out with one
// leading blank, and the trailing blanks of "two  " are kept.
int plain_lines_then_end(int, char**) {
    core::out_stream& out = core::standard_output();
    core::write_plain_line(out, "test");
    core::write_plain_line(out, "");
    core::write_plain_line(out, "two  ");
    core::end_run();
}

// The line written before the throw must not reach standard output. The failure becomes one line,
// "prog: " plus its text, on standard error with status 1.
int fails_after_writing(int, char**) {
    core::write_plain_line(core::standard_output(), "never seen");
    throw core::failure("standard input, line 3: something wrong");
}

// A body's own return value becomes the exit status, and its output is still written.
int returns_three(int, char**) {
    core::write_plain_line(core::standard_output(), "x");
    return 3;
}

}  // namespace

TEST(Run, EndRunCompletesOutputAndExitsZero) {
    child_result r = run_in_child(plain_lines_then_end);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " test\n \n two  \n");
    EXPECT_EQ(r.err, "");
}

TEST(Run, FailureIsOneLineOnStandardErrorAndNothingBuffered) {
    child_result r = run_in_child(fails_after_writing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "prog: standard input, line 3: something wrong\n");
}

TEST(Run, BodyStatusIsKept) {
    child_result r = run_in_child(returns_three);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, " x\n");
}

