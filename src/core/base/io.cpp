#include "core/base/io.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/failure.hpp"

namespace core {

namespace {

constexpr std::size_t output_buffer = 1 << 20;

// Temporary files not yet renamed into place, so that a run ended by a
// signal (Ctrl-C, a kill from a script, a CPU-time limit, a timer) removes
// them on its way out. Fixed storage, since the handler may only call
// async-signal-safe functions.
constexpr int max_pending = 4;
constexpr std::size_t max_pending_path = 4096;
char pending_path[max_pending][max_pending_path];
volatile std::sig_atomic_t pending_used[max_pending];

extern "C" void remove_pending_and_die(int sig) {
    for (int i = 0; i < max_pending; ++i)
        if (pending_used[i]) ::unlink(pending_path[i]);
    // Die by the same signal, so the exit status says what ended the run:
    // raised again with the default action, it arrives once the handler
    // returns (or at once, if it is not blocked).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Every signal whose default action ends the process (SIGKILL and SIGSTOP
// cannot be caught; SIGCHLD, SIGURG, SIGWINCH and SIGCONT are ignored by
// default, SIGTSTP, SIGTTIN and SIGTTOU stop the process), then the
// real-time signals, which end it too.
const int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void handle_ending_signal(int sig) {
    struct sigaction old {};
    // Only a signal left at its default action is taken: one the caller
    // chose to ignore stays ignored (the runner ignores SIGXFSZ, so a write
    // past a file-size limit fails and is reported), and one that already
    // has a handler (a sanitizer's, a profiler's) keeps it.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = remove_pending_and_die;
    sigfillset(&sa.sa_mask);  // one handler at a time
    ::sigaction(sig, &sa, nullptr);
}

int add_pending(const std::string& path) {
    static bool handlers = false;
    if (!handlers) {
        for (int sig : ending_signals) handle_ending_signal(sig);
#ifdef SIGRTMIN
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle_ending_signal(sig);
#endif
        handlers = true;
    }
    if (path.size() >= max_pending_path) return -1;
    for (int i = 0; i < max_pending; ++i) {
        if (pending_used[i]) continue;
        std::memcpy(pending_path[i], path.c_str(), path.size() + 1);
        // The name is whole before the handler may read it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        pending_used[i] = 1;
        return i;
    }
    return -1;
}

void drop_pending(int slot) {
    if (slot >= 0) pending_used[slot] = 0;
}

// Holds back every signal that can be held while it lives; those that
// arrive meanwhile are delivered when it goes.
class signals_held {
public:
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        held_ = ::pthread_sigmask(SIG_BLOCK, &all, &old_) == 0;
    }
    ~signals_held() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t old_;
    bool held_;
};

#ifdef NAME_MAX
constexpr std::size_t usual_name_limit = NAME_MAX;
#else
constexpr std::size_t usual_name_limit = 255;
#endif

// The directory part of a path with its last slash ("" for a bare name),
// and the name after it.
std::string directory_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string name_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name an entry of directory `dir` may have ("" is the current
// directory), as its file system says, or the usual limit when it cannot
// be asked (the directory does not exist).
std::size_t longest_name_in(const std::string& dir) {
    long n = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : usual_name_limit;
}

// A hidden name beside `target` for its temporary file or its kept earlier
// file: a dot, the target's own name cut to leave room, a dot and "XXXXXX"
// for six characters that make it unique.
std::string hidden_pattern(const std::string& target) {
    const std::string dir = directory_of(target);
    const std::size_t limit = longest_name_in(dir);
    const std::size_t room = limit > 9 ? std::min<std::size_t>(200, limit - 8) : 1;
    return dir + "." + name_of(target).substr(0, room) + ".XXXXXX";
}

// Fills the last six characters of `name` with letters and digits that
// differ from call to call and from process to process.
void fill_unique(std::string& name) {
    static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint64_t calls = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t v = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 44);
    v += ++calls * 0x9e3779b97f4a7c15u;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9u;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebu;
    v ^= v >> 31;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        name[i] = symbols[v % 62];
        v /= 62;
    }
}

// Gives the new file at `fd` what the earlier file at `target` had: its
// permission bits, and its owner and group where the process may give them.
// A group it may not give leaves the file in the process's own group, whose
// bits then become those of all others, so that no one gains access the
// earlier file did not give. Nothing is taken from a name that holds no
// regular file: a symbolic link there is replaced, not followed.
void take_earlier_attributes(int fd, const std::string& target) {
    struct stat old, now;
    if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstat(fd, &now) != 0) return;
    mode_t mode = old.st_mode & 0777;
    if (old.st_gid != now.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode = (mode & 0707) | ((mode & 07) << 3);
    if (old.st_uid != now.st_uid && ::fchown(fd, old.st_uid, static_cast<gid_t>(-1)) != 0) {
        // Only a privileged process gives a file away; it stays the run's.
    }
    ::fchmod(fd, mode);
}

// The earlier file at `target`, kept under a hidden name beside it while a
// pair is replaced: `name` is empty when there was none; `moved` says the
// file itself was moved there, so its name is gone until it is put back.
struct kept_file {
    std::string name;
    bool moved = false;
};

// Keeps the earlier file at `target` as a second hard link, so the name
// holds its file until the rename replaces it; on a file system without
// hard links the file is moved aside instead. A directory at `target`, which
// no file can replace, fails at once.
kept_file keep_earlier(const std::string& target) {
    kept_file kept;
    const std::string pattern = hidden_pattern(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        fill_unique(name);
        if (::link(target.c_str(), name.c_str()) == 0) {
            kept.name = name;
            return kept;
        }
        if (errno == ENOENT) return kept;
        if (errno == EEXIST) continue;
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) return kept;
            throw failure(system_error("cannot replace", target));
        }
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            throw failure(system_error("cannot replace", target));
        }
        if (::lstat(name.c_str(), &st) == 0) continue;  // rename would replace it
        if (::rename(target.c_str(), name.c_str()) == 0) {
            kept.name = name;
            kept.moved = true;
            return kept;
        }
        throw failure(system_error("cannot replace", target));
    }
    errno = EEXIST;
    throw failure(system_error("cannot replace", target));
}

}  // namespace

std::string output_name_problem(const std::string& path) {
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find('/', begin);
        const bool last = end == std::string::npos;
        const std::size_t len = (last ? path.size() : end) - begin;
        const std::size_t limit = last ? longest_name_in(path.substr(0, begin)) : usual_name_limit;
        if (len > limit)
            return "has a part of " + std::to_string(len) + " characters, more than the " + std::to_string(limit) +
                   " a file name may have";
        if (last) return len == 0 ? "names a directory, not a file" : std::string();
        begin = end + 1;
    }
}

line_reader::line_reader(int fd, std::string name, std::size_t buffer_size)
    : fd_(fd), name_(std::move(name)), buffer_size_(buffer_size > 0 ? buffer_size : 1) {
    struct stat st;
    rewind_at_end_ = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

line_reader::line_reader(byte_source source, std::string name, std::size_t buffer_size)
    : fd_(-1), name_(std::move(name)), source_(std::move(source)), buffer_size_(buffer_size > 0 ? buffer_size : 1) {}

line_reader line_reader::from_text(std::string_view text, std::string name) {
    line_reader r(-1, std::move(name), 1);  // the text replaces the buffer
    r.buf_.assign(text.begin(), text.end());
    r.end_ = r.buf_.size();
    r.eof_ = true;
    return r;
}

line_reader::line_reader(line_reader&& o) noexcept
    : fd_(o.fd_), name_(std::move(o.name_)), source_(std::move(o.source_)), buf_(std::move(o.buf_)), buffer_size_(o.buffer_size_),
      begin_(o.begin_), end_(o.end_), eof_(o.eof_), line_number_(o.line_number_), held_(std::move(o.held_)),
      rewind_at_end_(o.rewind_at_end_) {
    o.rewind_at_end_ = false;
}

line_reader::~line_reader() {
    // Leave a regular file's offset just after the lines handed out, as if
    // they had been read a byte at a time: a script's next command may read
    // on from there. What the buffer read ahead is given back.
    if (rewind_at_end_ && end_ > begin_) ::lseek(fd_, -static_cast<off_t>(end_ - begin_), SEEK_CUR);
}

bool line_reader::fill() {
    if (eof_) return false;
    if (buf_.size() != buffer_size_) buf_.resize(buffer_size_);
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size()) return true;  // caller drains before refilling
    if (source_) {
        std::size_t n = source_(buf_.data() + end_, buf_.size() - end_);
        end_ += n;
        eof_ = n == 0;
        return n > 0;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        throw failure(system_error("cannot read", name_));
    }
}

bool line_reader::next(std::string_view& line, std::size_t keep) {
    held_.clear();
    bool partial = false;      // the start of the line is already in held_
    std::size_t total = 0;     // bytes of the line seen so far
    char last = '\0';          // its last byte so far
    for (;;) {
        const char* start = buf_.data() + begin_;
        std::size_t avail = end_ - begin_;
        const void* lf = avail ? std::memchr(start, '\n', avail) : nullptr;
        std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
        if (lf && !partial) {
            // The common case: the whole line lies in the buffer.
            begin_ += len + 1;
            ++line_number_;
            if (len > 0 && start[len - 1] == '\r') --len;
            line = std::string_view(start, len < keep ? len : keep);
            return true;
        }
        if (lf || (avail > 0 && (end_ == buf_.size() || eof_ || partial))) {
            // Keep what the line still needs of this piece and move on: a
            // line longer than the buffer. Once a line has crossed a refill,
            // every piece of it is taken at once: a piece left in the buffer
            // when the input then ends would otherwise come back as a line
            // of its own.
            if (held_.size() < keep) held_.append(start, std::min(len, keep - held_.size()));
            if (len > 0) last = start[len - 1];
            total += len;
            partial = true;
            begin_ += lf ? len + 1 : len;
        }
        if (lf || (!fill() && partial)) {
            ++line_number_;
            if (total > 0 && total <= keep && last == '\r') held_.pop_back();
            line = held_;
            return true;
        }
        if (eof_ && !partial && end_ == begin_) return false;
    }
}

std::string line_reader::where() const {
    return line_number_ > 0 ? name_ + ", line " + std::to_string(line_number_) : name_;
}

std::string line_reader::where(std::size_t first_column, std::size_t last_column) const {
    if (first_column == last_column) return where() + ", column " + std::to_string(first_column);
    return where() + ", columns " + std::to_string(first_column) + "-" + std::to_string(last_column);
}

out_stream::out_stream(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buf_(new char[output_buffer]), size_(output_buffer) {}

out_stream::out_stream(std::string& into, std::string name)
    : fd_(-1), into_(&into), name_(std::move(name)), buf_(new char[output_buffer]), size_(output_buffer) {}

out_stream::~out_stream() = default;

void out_stream::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == size_) drain();
        std::size_t n = std::min(bytes.size(), size_ - used_);
        std::memcpy(buf_.get() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void out_stream::drain() {
    if (into_) {
        into_->append(buf_.get(), used_);
        used_ = 0;
        return;
    }
    std::size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(fd_, buf_.get() + done, used_ - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        used_ = 0;  // nothing more is tried on this stream
        throw failure(system_error("cannot write", name_));
    }
    used_ = 0;
}

void out_stream::flush() { drain(); }

out_stream& standard_output() {
    static out_stream out(1, "standard output");
    return out;
}

void finish_output() {
    out_stream& out = standard_output();
    out.flush();
    if (::close(1) != 0 && errno != EBADF)
        throw failure(system_error("cannot write", out.name()));
}

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {
    // The temporary file lies in the target's own directory, so the final
    // rename never crosses file systems.
    std::string pattern = hidden_pattern(target_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw failure(system_error("cannot create", target_));
    // From here on a failure, even of an allocation, removes the file again:
    // the destructor does not run for an object never made.
    try {
        temp_.assign(name.data());
        pending_ = add_pending(temp_);
        // mkstemp makes the file private; a finished table should have the
        // permissions an ordinary created file gets.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        out_ = new out_stream(fd, target_);
    } catch (...) {
        ::close(fd);
        ::unlink(name.data());
        drop_pending(pending_);
        pending_ = -1;
        throw;
    }
}

replacement_file::~replacement_file() {
    if (out_) {
        ::close(out_->fd());
        delete out_;
    }
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    drop_pending(pending_);
}

void replacement_file::write_at(std::string_view bytes, std::uint64_t offset) {
    const std::uint64_t start = offset;
    const std::size_t length = bytes.size();
    const int fd = out_->fd();
    {
        std::lock_guard<std::mutex> hold(write_lock_);
        if (!write_error_.empty()) throw failure(write_error_);
        while (!bytes.empty()) {
            ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (n >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                offset += static_cast<std::uint64_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            write_error_ = system_error("cannot write", target_);
            throw failure(write_error_);
        }
    }
#if defined(__linux__)
    // Start writing the block to the device now, while the run goes on, so
    // that the sync before the rename has little left to wait for. Only a
    // hint: whatever it reports, the sync checks the data.
    ::sync_file_range(fd, static_cast<off_t>(start), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#endif
}

namespace {

// Waits until the file's data are on the device. A file system that cannot
// sync (EINVAL) has nothing more to offer, and the run goes on.
bool synced(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL;
    }
    return true;
}

}  // namespace

void replacement_file::close_synced() {
    {
        std::lock_guard<std::mutex> hold(write_lock_);
        if (!write_error_.empty()) throw failure(write_error_);
    }
    out_->flush();
    int fd = out_->fd();
    delete out_;
    out_ = nullptr;
    take_earlier_attributes(fd, target_);
    // The data reach the device before the new name does: after a power cut
    // the name holds the old file or the new one, never an empty or partial
    // one, whatever the file system's delayed allocation does.
    if (!synced(fd)) {
        std::string message = system_error("cannot write", target_);
        ::close(fd);
        throw failure(message);
    }
    if (::close(fd) != 0) throw failure(system_error("cannot write", target_));
}

void replacement_file::renamed() {
    committed_ = true;
    drop_pending(pending_);
    pending_ = -1;
}

void replacement_file::sync_directory() const {
    // The rename itself is on the device once the directory is synced.
    std::string dir = directory_of(target_);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) throw failure(system_error("cannot write", target_));
    bool ok = synced(dfd);
    std::string message = ok ? std::string() : system_error("cannot write", target_);
    ::close(dfd);
    if (!ok) throw failure(message);
}

void replacement_file::commit() {
    close_synced();
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw failure(system_error("cannot replace", target_));
    renamed();
    sync_directory();
}

void replacement_file::commit_pair(replacement_file& first, replacement_file& second) {
    first.close_synced();
    second.close_synced();
    {
        // No signal ends the run between the renames: one that comes
        // meanwhile is delivered when both names are settled.
        signals_held hold;
        const kept_file kept = keep_earlier(first.target_);
        if (::rename(first.temp_.c_str(), first.target_.c_str()) != 0) {
            std::string message = system_error("cannot replace", first.target_);
            if (kept.moved)
                ::rename(kept.name.c_str(), first.target_.c_str());
            else if (!kept.name.empty())
                ::unlink(kept.name.c_str());
            throw failure(message);
        }
        first.renamed();
        if (::rename(second.temp_.c_str(), second.target_.c_str()) != 0) {
            // Undone: the earlier first file back at its name, or the name
            // empty again when there was none.
            std::string message = system_error("cannot replace", second.target_);
            bool undone = kept.name.empty() ? ::unlink(first.target_.c_str()) == 0
                                            : ::rename(kept.name.c_str(), first.target_.c_str()) == 0;
            if (!undone)
                message += "; " + first.target_ + " is new" +
                           (kept.name.empty() ? std::string() : ", the earlier one kept as " + kept.name);
            try {
                first.sync_directory();
            } catch (const failure&) {
                // The message of the failed rename says more.
            }
            throw failure(message);
        }
        second.renamed();
        if (!kept.name.empty()) ::unlink(kept.name.c_str());
    }
    first.sync_directory();
    if (directory_of(second.target_) != directory_of(first.target_)) second.sync_directory();
}

}  // namespace core
