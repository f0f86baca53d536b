// Reads a large file that the page cache holds the two ways a line reader
// can, and prints what each costs, so the choice between them rests on
// figures from the machine at hand:
//
//   read BUFFER   read(2) into a buffer of BUFFER bytes, memchr for the
//                 line ends (what `wc -l` does)
//   map WINDOW    mmap windows of WINDOW bytes, memchr for the line ends
//                 over them (the pages are faulted in as they are touched)
//
// For each way: the median elapsed time of RUNS runs, the minor page faults
// of one run, and the parts of the cost: for mapping, the time per fault
// (a first pass over a whole mapping less a second pass over the same,
// now mapped pages, divided by the faults); for reading, the copy rate
// (read(2) into the buffer without looking at it).
//
//   read_paths FILE [RUNS]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long minor_faults() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

long count_lines(const char* p, std::size_t n) {
    long lines = 0;
    const char* end = p + n;
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(lf) + 1;
    }
    return lines;
}

struct result {
    double seconds;
    long faults;
    long lines;
};

// The median of `runs` runs of `way`, with the faults and lines of the last.
result timed(int runs, const std::function<long()>& way) {
    std::vector<double> t;
    long faults = 0, lines = 0;
    for (int r = 0; r < runs; ++r) {
        long f0 = minor_faults();
        double t0 = now();
        lines = way();
        t.push_back(now() - t0);
        faults = minor_faults() - f0;
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], faults, lines};
}

int fd;
std::size_t size;
volatile long sink;  // keeps the counting of a pass whose count is not shown

long read_way(std::size_t buffer, bool look) {
    std::vector<char> buf(buffer);
    ::lseek(fd, 0, SEEK_SET);
    long lines = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) break;
        if (look) lines += count_lines(buf.data(), static_cast<std::size_t>(n));
    }
    return lines;
}

long map_way(std::size_t window) {
    long lines = 0;
    for (std::size_t at = 0; at < size; at += window) {
        std::size_t len = std::min(window, size - at);
        void* m = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
        if (m == MAP_FAILED) std::exit(1);
        ::madvise(m, len, MADV_SEQUENTIAL);
        lines += count_lines(static_cast<const char*>(m), len);
        ::munmap(m, len);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_paths FILE [RUNS]\n");
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    size = static_cast<std::size_t>(st.st_size);
    read_way(1 << 20, false);  // into the page cache

    std::printf("file: %zu bytes, %d runs each, medians\n", size, runs);
    std::printf("%-22s %9s %9s %12s\n", "way", "ms", "faults", "lines");
    auto show = [](const char* way, const result& r) {
        std::printf("%-22s %9.1f %9ld %12ld\n", way, r.seconds * 1e3, r.faults, r.lines);
    };
    for (std::size_t kib : {16, 32, 64, 128, 256, 1024}) {
        char name[40];
        std::snprintf(name, sizeof name, "read %zu KiB", kib);
        show(name, timed(runs, [&] { return read_way(kib << 10, true); }));
    }
    for (std::size_t mib : {1, 4, 64}) {
        char name[40];
        std::snprintf(name, sizeof name, "map %zu MiB windows", mib);
        show(name, timed(runs, [&] { return map_way(mib << 20); }));
    }

    // The parts: copying alone, and a page fault alone.
    result copy = timed(runs, [] { return read_way(128 << 10, false); });
    std::vector<double> first, second;
    long faults = 0;
    for (int r = 0; r < runs; ++r) {
        void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) return 1;
        const char* p = static_cast<const char*>(m);
        long f0 = minor_faults();
        double t0 = now();
        sink += count_lines(p, size);
        double t1 = now();
        faults = minor_faults() - f0;
        sink += count_lines(p, size);
        double t2 = now();
        first.push_back(t1 - t0);
        second.push_back(t2 - t1);
        ::munmap(m, size);
    }
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    double f = first[first.size() / 2], s = second[second.size() / 2];
    std::printf("copy by read(2), 128 KiB:  %.1f ms, %.1f GB/s\n", copy.seconds * 1e3, size / copy.seconds / 1e9);
    std::printf("memchr over mapped pages:  %.1f ms (first pass %.1f ms, %ld faults)\n", s * 1e3, f * 1e3, faults);
    std::printf("cost per fault:            %.2f us (%ld faults, %.1f ms in all)\n",
                faults ? (f - s) / faults * 1e6 : 0.0, faults, (f - s) * 1e3);
    return 0;
}
