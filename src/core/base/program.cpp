#include "core/base/program.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"

#ifndef WINDOW_RANKS_VERSION
#error "WINDOW_RANKS_VERSION must give the suite's version"
#endif

namespace core {

const char* const suite_name = "window-ranks";
const char* const suite_version = WINDOW_RANKS_VERSION;

namespace {

// The program a runner runs and its help, for the warnings and the
// options of its run.
const char* running_name = "window-ranks";
const program_help* running_help = nullptr;

std::string help_text(const char* program, const program_help& help) {
    std::string text = std::string("Usage: ") + help.usage + "\n\n" + help.description + "\n";
    if (help.arguments[0] != '\0') text += std::string("Arguments:\n") + help.arguments + "\n";
    if (!help.options.empty()) {
        text += "Options, before the arguments:\n";
        for (const char* o : help.options) text += o;
        text += "\n";
    }
    if (help.environment[0] != '\0') text += std::string("Environment:\n") + help.environment + "\n";
    text +=
        "Either option, as the only argument:\n"
        "  --help     print this help and exit\n"
        "  --version  print the program's name and the suite's version and exit\n"
        "\n";
    return text + "See " + program + "(1) for the whole manual.\n";
}

int fail(const char* program, const char* message) {
    std::fprintf(stderr, "%s: %s\n", program, message);
    std::fflush(stderr);
    return 1;
}

int run(const char* program, const program_help* help, int (*body)(int, char**), int argc, char** argv) {
    running_name = program;
    running_help = help;
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
    // reported, and temporary files are removed, instead of SIGXFSZ killing
    // the run where it stands.
    std::signal(SIGXFSZ, SIG_IGN);
    // A standard descriptor that is closed at start is held by /dev/null,
    // opened the wrong way round, so that reading or writing it still fails
    // (and is reported) while no output file can take its number.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1) {
            int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
            if (held != fd && held >= 0) ::close(held);
        }
    try {
        int status = 0;
        try {
            if (help) answer_help_or_version(program, *help, argc, argv);
            status = body(argc, argv);
        } catch (const run_ended&) {
            status = 0;
        }
        finish_output();
        return status;
    } catch (const failure& e) {
        return fail(program, e.what());
    } catch (const std::bad_alloc&) {
        return fail(program, "out of memory");
    } catch (const std::exception& e) {
        return fail(program, (std::string("internal error: ") + e.what()).c_str());
    }
}

}  // namespace

const char* running_program() { return running_name; }

void answer_help_or_version_option(const std::string& arg) {
    if (!running_help) return;
    char* alone[] = {const_cast<char*>(running_name), const_cast<char*>(arg.c_str()), nullptr};
    answer_help_or_version(running_name, *running_help, 2, alone);
}

void warn(const std::string& message) {
    std::fprintf(stderr, "%s: warning: %s\n", running_name, message.c_str());
    std::fflush(stderr);
}

int run_program(const char* program, int (*body)(int, char**), int argc, char** argv) {
    return run(program, nullptr, body, argc, argv);
}

int run_program(const char* program, const program_help& help, int (*body)(int, char**), int argc, char** argv) {
    return run(program, &help, body, argc, argv);
}

void answer_help_or_version(const char* program, const program_help& help, int argc, char** argv) {
    if (argc != 2) return;
    if (std::strcmp(argv[1], "--version") == 0) {
        standard_output().write(std::string(program) + " (" + suite_name + ") " + suite_version + "\n");
        end_run();
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        standard_output().write(help_text(program, help));
        end_run();
    }
}

void end_run() { throw run_ended{}; }

}  // namespace core
