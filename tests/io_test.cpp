// Line input, checked output and replacement files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "support.hpp"

namespace {

// Allocations that fail on demand: while `allocations_left` is not
// negative, that many more succeed and every one after them fails.
std::atomic<long> allocations_left{-1};

}  // namespace

// Not inlined, so the compiler sees no free() of what operator new returned.
__attribute__((noinline)) void* operator new(std::size_t n) {
    for (long left = allocations_left.load(); left >= 0;) {
        if (left == 0) throw std::bad_alloc();
        if (allocations_left.compare_exchange_weak(left, left - 1)) break;
    }
    if (void* p = std::malloc(n > 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr std::size_t mib = std::size_t(1) << 20;
constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

// The lines of a text as the reader must give them: split at each line
// feed, a last piece without one is a line too, one carriage return before
// the end dropped, then cut to `keep` bytes.
std::vector<std::string> expected_lines(const std::string& text, std::size_t keep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > keep) line.resize(keep);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::vector<std::string> read_all(core::line_reader& r, std::size_t keep) {
    std::vector<std::string> out;
    std::string_view line;
    while (r.next(line, keep)) {
        out.emplace_back(line);
        EXPECT_EQ(r.line_number(), static_cast<long long>(out.size()));
    }
    EXPECT_FALSE(r.next(line, keep));  // stays at the end
    return out;
}

// Compares without printing megabytes on a mismatch.
void expect_same_lines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                       const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            ADD_FAILURE() << what << ": line " << i + 1 << " differs (length " << got[i].size() << ", expected "
                          << want[i].size() << ")";
            return;
        }
    }
}

std::vector<std::string> read_file_lines(const std::string& path, std::size_t keep) {
    int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    core::line_reader r(fd, "test file");
    std::vector<std::string> lines = read_all(r, keep);
    ::close(fd);
    return lines;
}

// Feeds `text` through a pipe from a child process, in writes of varying
// odd sizes, so reads return pieces that end anywhere.
std::vector<std::string> read_through_pipe(const std::string& text, std::size_t keep) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        const std::size_t sizes[] = {1, 4093, 70, 65537, 3, 131071, 1000003};
        std::size_t at = 0, i = 0;
        while (at < text.size()) {
            std::size_t n = std::min(sizes[i++ % 7], text.size() - at);
            ssize_t w = ::write(p[1], text.data() + at, n);
            if (w <= 0) ::_exit(1);
            at += static_cast<std::size_t>(w);
        }
        ::_exit(0);
    }
    ::close(p[1]);
    core::line_reader r(p[0], "pipe");
    std::vector<std::string> lines = read_all(r, keep);
    ::close(p[0]);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    return lines;
}

using test_support::failure_text;
// Hands `text` to a reader through a byte source, in pieces of varying odd
// sizes, into a buffer of `buffer` bytes.
std::vector<std::string> read_through_source(const std::string& text, std::size_t keep, std::size_t buffer) {
    const std::size_t sizes[] = {1, 4093, 70, 65537, 3, 131071};
    std::size_t at = 0, i = 0;
    core::line_reader r(
        [&](char* to, std::size_t n) {
            std::size_t k = std::min({n, sizes[i++ % 6], text.size() - at});
            std::memcpy(to, text.data() + at, k);
            at += k;
            return k;
        },
        "source", buffer);
    return read_all(r, keep);
}

}  // namespace

TEST(LineReader, LineEndsCarriageReturnsAndKeptBytes) {
    struct c {
        std::string text;
        std::size_t keep;
        std::vector<std::string> lines;
    } cases[] = {
        {"", whole, {}},
        {"\n", whole, {""}},
        {"\n\n", whole, {"", ""}},
        {"a\nb\n", whole, {"a", "b"}},
        {"a\nb", whole, {"a", "b"}},                 // last line without a line feed
        {"a\r\nb\r\n", whole, {"a", "b"}},           // CRLF
        {"a\r\nb\r", whole, {"a", "b"}},
        {"a\r\r\n", whole, {"a\r"}},                 // only one carriage return goes
        {"a\rb\n", whole, {"a\rb"}},
        {std::string("a\0b\n\0\n", 6), whole, {std::string("a\0b", 3), std::string("\0", 1)}},
        {"abcdef\nxy\n", 3, {"abc", "xy"}},
        {"abc\r\n", 3, {"abc"}},
        {"ab\r\n", 3, {"ab"}},
        {"abcdef", 0, {""}},
    };
    for (const auto& k : cases) {
        core::line_reader r = core::line_reader::from_text(k.text, "text");
        EXPECT_EQ(read_all(r, k.keep), k.lines);
        for (std::size_t buffer : {1, 2, 3}) EXPECT_EQ(read_through_source(k.text, k.keep, buffer), k.lines);
        EXPECT_EQ(expected_lines(k.text, k.keep), k.lines);  // the reference agrees
    }
}

// Lines ending at, just before and just after the end of the first buffer
// fill, with and without a carriage return on the boundary.
TEST(LineReader, LinesAtTheBufferBoundary) {
    std::string dir = test_support::scratch_dir();
    int n = 0;
    for (std::size_t len : {mib - 2, mib - 1, mib, mib + 1}) {
        for (const char* end : {"\n", "\r\n", ""}) {
            const char* end_name = end[0] == '\n' ? "LF" : end[0] == '\r' ? "CRLF" : "none";
            std::string text(len, 'x');
            text[0] = 'A';
            text[len - 1] = 'Z';
            text += end;
            text += "second\r\nthird";
            std::string path = dir + "/f" + std::to_string(n++);
            test_support::write_file(path, text);
            for (std::size_t keep : {std::size_t(70), mib - 1, mib, whole}) {
                std::string what = "length " + std::to_string(len) + " end " + end_name + " keep " + std::to_string(keep);
                expect_same_lines(read_file_lines(path, keep), expected_lines(text, keep), what);
            }
        }
    }
}

// A few megabytes of lines of every length, up to several buffers long, with
// carriage returns and NUL bytes, read from a file, through a pipe and from
// a byte source.
TEST(LineReader, LongMixedInput) {
    std::mt19937 gen(5);
    std::string text;
    while (text.size() < 6 * mib) {
        std::size_t len;
        switch (gen() % 8) {
        case 0: len = gen() % (2 * mib); break;
        case 1: len = 2 * mib + gen() % mib; break;
        default: len = gen() % 120; break;
        }
        std::size_t at = text.size();
        text.append(len, 'a');
        for (std::size_t i = 0; i < len; i += 1 + gen() % 997) text[at + i] = static_cast<char>('a' + gen() % 26);
        if (len && gen() % 5 == 0) text[at + gen() % len] = '\0';
        if (gen() % 3 == 0) text += '\r';
        text += '\n';
    }
    text += "last line without a line feed";
    std::string path = test_support::scratch_dir() + "/long";
    test_support::write_file(path, text);
    for (std::size_t keep : {std::size_t(70), std::size_t(1415), whole}) {
        std::vector<std::string> want = expected_lines(text, keep);
        expect_same_lines(read_file_lines(path, keep), want, "file, keep " + std::to_string(keep));
        expect_same_lines(read_through_pipe(text, keep), want, "pipe, keep " + std::to_string(keep));
        expect_same_lines(read_through_source(text, keep, 100000), want, "byte source, keep " + std::to_string(keep));
    }
}

TEST(LineReader, ReadErrorFails) {
    std::string dir = test_support::scratch_dir();
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    core::line_reader r(fd, "standard input");
    std::string_view line;
    std::string what = failure_text([&] { r.next(line, 70); });
    EXPECT_EQ(what.rfind("cannot read standard input: ", 0), 0u) << what;
    ::close(fd);
}

TEST(OutStream, FullDeviceFails) {
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    core::out_stream out(fd, "standard output");
    out.write("a line\n");  // buffered, not yet written
    std::string what = failure_text([&] { out.flush(); });
    EXPECT_EQ(what, "cannot write standard output: No space left on device");
    ::close(fd);
}

TEST(OutStream, LargeWritesArriveWhole) {
    std::string path = test_support::scratch_dir() + "/out";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string expect;
    {
        core::out_stream out(fd, "out");
        for (int i = 0; i < 3000; ++i) {
            std::string piece(static_cast<std::size_t>(i * 7 % 1500), static_cast<char>('a' + i % 26));
            out.write(piece);
            out.put('\n');
            expect += piece;
            expect += '\n';
        }
        out.flush();
    }
    ::close(fd);
    EXPECT_TRUE(test_support::read_file(path) == expect);
}

TEST(ReplacementFile, ReplacesOnlyOnCommit) {
    std::string dir = test_support::scratch_dir();
    std::string target = dir + "/table.txt";
    test_support::write_file(target, "old\n");
    {
        core::replacement_file f(target);
        f.out().write("half-written");
    }  // not committed: the old file stays and the temporary goes
    EXPECT_EQ(test_support::read_file(target), "old\n");
    EXPECT_EQ(test_support::list_dir(dir), std::vector<std::string>{"table.txt"});
    {
        core::replacement_file f(target);
        f.out().write("new\n");
        f.commit();
    }
    EXPECT_EQ(test_support::read_file(target), "new\n");
    EXPECT_EQ(test_support::list_dir(dir), std::vector<std::string>{"table.txt"});

    std::string what = failure_text([&] { core::replacement_file f(dir + "/missing/table.txt"); });
    EXPECT_EQ(what.rfind("cannot create " + dir + "/missing/table.txt: ", 0), 0u) << what;
}

// An allocation that fails anywhere in the constructor, before or after the
// temporary file is made, leaves no temporary file behind.
TEST(ReplacementFile, AnAllocationThatFailsLeavesNoTemporaryFile) {
    const std::string dir = test_support::scratch_dir();
    const std::string target = dir + "/table.txt";
    bool made = false;
    long failed_at = 0;
    for (; failed_at < 200 && !made; ++failed_at) {
        allocations_left = failed_at;
        try {
            core::replacement_file f(target);
            made = true;
        } catch (const std::bad_alloc&) {
        }
        allocations_left = -1;
        ASSERT_EQ(test_support::list_dir(dir), std::vector<std::string>{}) << "allocation " << failed_at + 1 << " failed";
    }
    EXPECT_TRUE(made);
    EXPECT_GT(failed_at, 1);  // some allocation did fail on the way
}

namespace {

mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

void replace_with(const std::string& target, const std::string& text) {
    core::replacement_file f(target);
    f.out().write(text);
    f.commit();
}

}  // namespace

// The new file takes the earlier file's permission bits (a file of the
// name's own, with no earlier one, gets the mode a created file gets), and
// its owner and group where the process may give them.
TEST(ReplacementFile, TheNewFileKeepsTheModeOwnerAndGroupOfTheEarlierOne) {
    const std::string dir = test_support::scratch_dir();
    const std::string target = dir + "/out.txt";
    const mode_t mask = ::umask(022);
    replace_with(target, "first\n");
    EXPECT_EQ(mode_of(target) & 07777, 0644u);
    for (mode_t mode : {0600, 0640, 0604, 0755, 0444, 0000}) {
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        replace_with(target, "again\n");
        EXPECT_EQ(mode_of(target) & 07777, mode) << std::oct << mode;
    }
    ::umask(mask);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
        replace_with(target, "theirs\n");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// The output name is replaced, not written through: a symbolic link there
// becomes the new file and what it pointed to stays as it was; a file with
// another hard link keeps its contents under that other name.
TEST(ReplacementFile, ALinkAtTheNameIsReplacedNotFollowed) {
    const std::string dir = test_support::scratch_dir();
    test_support::write_file(dir + "/pointed", "pointed\n");
    ASSERT_EQ(::symlink("pointed", (dir + "/symlink").c_str()), 0);
    test_support::write_file(dir + "/one", "linked\n");
    ASSERT_EQ(::link((dir + "/one").c_str(), (dir + "/two").c_str()), 0);
    replace_with(dir + "/symlink", "new through symlink\n");
    replace_with(dir + "/two", "new two\n");
    EXPECT_TRUE(S_ISREG(mode_of(dir + "/symlink")));
    EXPECT_EQ(test_support::read_file(dir + "/symlink"), "new through symlink\n");
    EXPECT_EQ(test_support::read_file(dir + "/pointed"), "pointed\n");
    EXPECT_EQ(test_support::read_file(dir + "/two"), "new two\n");
    EXPECT_EQ(test_support::read_file(dir + "/one"), "linked\n");
    EXPECT_EQ(test_support::list_dir(dir), (std::vector<std::string>{"one", "pointed", "symlink", "two"}));
}

// Two files committed as one: both replaced, or, when either rename fails,
// both names as they were: the first put back (a link as a link) or removed
// again when it had no earlier file; no hidden file is left either way.
TEST(ReplacementFile, APairIsReplacedAsOne) {
    enum class earlier { none, file, symlink, directory };
    struct example {
        std::string name;
        earlier first, second;
        std::string failure;  // the name whose rename fails, empty for none
    } examples[] = {
        {"both earlier files", earlier::file, earlier::file, ""},
        {"no earlier files", earlier::none, earlier::none, ""},
        {"the second a directory", earlier::file, earlier::directory, "b"},
        {"the second a directory, no earlier first", earlier::none, earlier::directory, "b"},
        {"the second a directory, the first a symlink", earlier::symlink, earlier::directory, "b"},
        {"the first a directory", earlier::directory, earlier::file, "a"},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(e.name);
        const std::string dir = test_support::scratch_dir();
        test_support::write_file(dir + "/pointed", "pointed\n");
        auto make = [&](const std::string& name, earlier what) {
            const std::string path = dir + "/" + name;
            if (what == earlier::file) test_support::write_file(path, "old " + name + "\n");
            if (what == earlier::symlink) {
                ASSERT_EQ(::symlink("pointed", path.c_str()), 0);
            }
            if (what == earlier::directory) {
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            }
        };
        make("a", e.first);
        make("b", e.second);
        const std::vector<std::string> before = test_support::list_dir(dir);
        std::string what;
        {
            core::replacement_file a(dir + "/a"), b(dir + "/b");
            a.out().write("new a\n");
            b.out().write("new b\n");
            what = failure_text([&] { core::replacement_file::commit_pair(a, b); });
        }
        if (e.failure.empty()) {
            EXPECT_EQ(what, "(no failure)");
            EXPECT_EQ(test_support::read_file(dir + "/a"), "new a\n");
            EXPECT_EQ(test_support::read_file(dir + "/b"), "new b\n");
            EXPECT_EQ(test_support::list_dir(dir), (std::vector<std::string>{"a", "b", "pointed"}));
            continue;
        }
        EXPECT_EQ(what, "cannot replace " + dir + "/" + e.failure + ": Is a directory");
        EXPECT_EQ(test_support::list_dir(dir), before);
        if (e.first == earlier::file) {
            EXPECT_EQ(test_support::read_file(dir + "/a"), "old a\n");
        }
        if (e.second == earlier::file) {
            EXPECT_EQ(test_support::read_file(dir + "/b"), "old b\n");
        }
        if (e.first == earlier::symlink) {
            char buf[64] = {};
            EXPECT_EQ(::readlink((dir + "/a").c_str(), buf, sizeof buf - 1), 7);
            EXPECT_EQ(std::string(buf), "pointed");
        }
    }
}

namespace {

// The lines of `path` from byte `from` on, through a reader with the given
// read buffer; `stop_after` lines, or all of them. Also gives the
// descriptor's offset once the reader is gone.
std::vector<std::string> read_from(const std::string& path, off_t from, std::size_t buffer, std::size_t keep,
                                   off_t& offset_after,
                                   std::size_t stop_after = std::numeric_limits<std::size_t>::max()) {
    int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::lseek(fd, from, SEEK_SET), from);
    std::vector<std::string> lines;
    {
        core::line_reader r(fd, "test file", buffer);
        std::string_view line;
        while (lines.size() < stop_after && r.next(line, keep)) lines.emplace_back(line);
    }
    offset_after = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    return lines;
}

}  // namespace

// A regular file read from any offset through buffers of any size: lines
// that cross refills, lines longer than the buffer, a start in the middle
// of the file; the descriptor is left just after the lines handed out,
// wherever the reader stopped, as reading them a byte at a time would leave
// it (a script's next command may read on from there).
TEST(LineReader, FileLinesAndTheOffsetLeftAfterThem) {
    std::mt19937 gen(11);
    std::string text;
    while (text.size() < 40000) {
        std::size_t len = gen() % 9 == 0 ? 4000 + gen() % 9000 : gen() % 150;
        for (std::size_t i = 0; i < len; ++i) text += static_cast<char>('a' + gen() % 26);
        if (gen() % 4 == 0) text += '\r';
        text += '\n';
    }
    text += "last\r";
    std::string path = test_support::scratch_dir() + "/lines";
    test_support::write_file(path, text);
    for (off_t from : {off_t(0), off_t(1), off_t(4095), off_t(5000)}) {
        const std::string rest = text.substr(static_cast<std::size_t>(from));
        for (std::size_t keep : {std::size_t(70), whole}) {
            const std::vector<std::string> want = expected_lines(rest, keep);
            for (std::size_t buffer : {std::size_t(7), std::size_t(4097), std::size_t(3 * 4096), mib}) {
                std::string what = "from " + std::to_string(from) + " keep " + std::to_string(keep) + " buffer " +
                                   std::to_string(buffer);
                off_t after = -1;
                expect_same_lines(read_from(path, from, buffer, keep, after), want, what);
                EXPECT_EQ(after, static_cast<off_t>(text.size())) << what;
                std::vector<std::string> two = read_from(path, from, buffer, keep, after, 2);
                ASSERT_EQ(two.size(), 2u) << what;
                std::size_t end = rest.find('\n', rest.find('\n') + 1) + 1;
                EXPECT_EQ(after, from + static_cast<off_t>(end)) << what;
            }
        }
    }
}

// What a file gains after reading began is read too, and a line that ends
// in it is one line.
TEST(LineReader, AFileThatGrowsWhileItIsRead) {
    std::string path = test_support::scratch_dir() + "/growing";
    test_support::write_file(path, "a\nb");
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    core::line_reader r(fd, "test file", 4);
    std::string_view line;
    ASSERT_TRUE(r.next(line, whole));
    EXPECT_EQ(line, "a");
    int w = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(::write(w, "c\nd\n", 4), 4);
    ::close(w);
    std::vector<std::string> rest;
    while (r.next(line, whole)) rest.emplace_back(line);
    EXPECT_EQ(rest, (std::vector<std::string>{"bc", "d"}));
    EXPECT_EQ(r.line_number(), 3);
    ::close(fd);
}

// Files of /proc claim a size of 0 and hold text all the same: read(2)
// gets it.
TEST(LineReader, FilesWhoseSizeSaysNothing) {
    const std::string path = "/proc/self/mountinfo";
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) GTEST_SKIP() << path << " is not there";
    std::vector<std::string> lines;
    {
        core::line_reader r(fd, path);
        std::string_view line;
        while (r.next(line, whole)) lines.emplace_back(line);
    }
    ::close(fd);
    EXPECT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(' '), std::string::npos);
}

// A failed positioned write fails with its message, and so does every call
// after it, which writes nothing, even where a write would succeed: the
// threads that write blocks of one file all stop at the first failure.
TEST(ReplacementFile, AFailedWriteStopsEveryLaterWrite) {
    std::string dir = test_support::scratch_dir();
    std::string target = dir + "/table.txt";
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < 65536) GTEST_SKIP() << "a file-size limit is set already";
    // Past the limit a write fails with EFBIG instead of the signal, as the
    // programs arrange.
    struct restore {
        rlimit limit;
        void (*handler)(int);
        ~restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } guard{old, std::signal(SIGXFSZ, SIG_IGN)};
    std::string past_limit, below_limit, commit, temporary;
    {
        core::replacement_file f(target);
        f.write_at("abc", 0);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        past_limit = failure_text([&] { f.write_at("x", 8192); });
        ::setrlimit(RLIMIT_FSIZE, &old);
        below_limit = failure_text([&] { f.write_at("def", 0); });
        commit = failure_text([&] { f.commit(); });
        for (const std::string& n : test_support::list_dir(dir)) temporary += test_support::read_file(dir + "/" + n);
    }
    EXPECT_EQ(past_limit, "cannot write " + target + ": File too large");
    EXPECT_EQ(below_limit, past_limit);
    EXPECT_EQ(commit, past_limit);
    EXPECT_EQ(temporary, "abc");
    EXPECT_TRUE(test_support::list_dir(dir).empty());
}

namespace {

// A descriptor reading back `text`, from an unlinked temporary file.
int descriptor_of(const std::string& text) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fflush(f);
    int fd = ::dup(fileno(f));
    std::fclose(f);
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<std::string> read_lines(const std::string& text, std::size_t buffer, std::size_t keep) {
    int fd = descriptor_of(text);
    std::vector<std::string> lines;
    {
        core::line_reader r = buffer ? core::line_reader(fd, "input", buffer) : core::line_reader(fd, "input");
        std::string_view line;
        while (r.next(line, keep)) lines.emplace_back(line);
    }
    ::close(fd);
    return lines;
}

using lines = std::vector<std::string>;

}  // namespace

// A last line without a line feed that crosses a refill of the read buffer
// was cut in two: the piece still in the buffer when the input ended came
// back as a line of its own.
TEST(LineReader, LastLineWithoutLineFeedAcrossRefills) {
    struct tcase {
        std::string text;
        std::size_t buffer, keep;
        lines want;
    };
    const tcase cases[] = {
        {"abcdefghij", 4, 100, {"abcdefghij"}},
        {"abcdefghij", 4, 3, {"abc"}},
        {"ab\nabcdefghij", 4, 100, {"ab", "abcdefghij"}},
        {"abcdefghij\r", 4, 100, {"abcdefghij"}},
        {"abcdefg\r\nxyz", 4, 100, {"abcdefg", "xyz"}},
        {"abcdefghij\n", 4, 100, {"abcdefghij"}},
        {"a", 1, 100, {"a"}},
    };
    for (const tcase& c : cases)
        for (std::size_t buffer = c.buffer; buffer <= c.buffer + 3; ++buffer)
            EXPECT_EQ(read_lines(c.text, buffer, c.keep), c.want) << "buffer " << buffer << " text " << c.text;
}

// The same with the ordinary buffer: a final line longer than it.
TEST(LineReader, LongLastLineWithoutLineFeed) {
    std::string text = "first\n" + std::string(1100000, 'x');
    EXPECT_EQ(read_lines(text, 0, 70), (lines{"first", std::string(70, 'x')}));
}

TEST(LineReader, WhereNamesTheLineAndTheColumns) {
    core::line_reader r = core::line_reader::from_text("one\ntwo\n", "standard input");
    EXPECT_EQ(r.where(), "standard input");
    EXPECT_EQ(r.where(1, 4), "standard input, columns 1-4");
    std::string_view line;
    ASSERT_TRUE(r.next(line, 10));
    ASSERT_TRUE(r.next(line, 10));
    EXPECT_EQ(r.where(), "standard input, line 2");
    EXPECT_EQ(r.where(8, 10), "standard input, line 2, columns 8-10");
    EXPECT_EQ(r.where(12, 12), "standard input, line 2, column 12");
}
