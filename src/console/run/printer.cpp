#include "console/run/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/fault_hook.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/run/printer_lines.h"
#include "console/system/child_process.h"
#include "console/system/io.h"
#include "console/system/program_search.h"
#include "console/system/readiness.h"

namespace kelu {

namespace {

// A printer command that stops reading must not end the program: its pipe then
// refuses the bytes with EPIPE instead.
class SigpipeIgnored {
public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

}  // namespace

struct Printer::Impl {
    Setup setup;
    std::function<bool()> run_ending;
    bool opened = false;
    // A device or file stays open; a command is started anew for each job.
    std::vector<std::string> command;
    UniqueFd fd;
    ChildProcess job;
    PrinterLines lines;

    explicit Impl(Setup s) : setup(std::move(s)) {}

    void open() {
        std::string path;
        if (!setup.setting.empty() && setup.setting.front() == '|') {
            command = {"/bin/sh", "-c", setup.setting.substr(1)};
        } else if (!setup.setting.empty()) {
            path = setup.setting;
        } else if (access(setup.default_device.c_str(), F_OK) == 0) {
            path = setup.default_device;
        } else {
            std::optional<std::string> spooler = find_on_path("lp", setup.search_path);
            if (!spooler) fail(ErrorCode::device_unavailable);
            command = {*spooler};
        }
        if (command.empty()) {
            // A FIFO without a reader is a printer that is off, not one to wait for.
            struct stat info;
            int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
            if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) flags |= O_NONBLOCK;
            fd.reset(::open(path.c_str(), flags, 0600));
            if (!fd) fail(printer_error(errno));
        }
        opened = true;
    }

    // The command of a job reads the bytes from a pipe; what it writes itself would
    // land on the program's screen, so it goes nowhere.
    void start_job() {
        ProgramStart start{command.front(), command, environment_with({}), -1, {}, false};
        if (start_program(start, job, &fd) != 0) fail(ErrorCode::device_unavailable);
    }

    enum class JobEnd { printed, failed, left_running };

    // Closes the job's pipe and waits for its command. When the run is to end, the
    // command has all its bytes and is left to finish alone.
    JobEnd finish_job() {
        if (!job) return JobEnd::printed;
        fd.reset();
        ChildProcess ending = std::move(job);
        if (ending.wait_for_end(std::nullopt, run_ending) != ChildProcess::End::ended) {
            // Not killed: it has every byte, and the paper may be half out.
            ending.release();
            return JobEnd::left_running;
        }
        return ending.status() == 0 ? JobEnd::printed : JobEnd::failed;
    }

    void write_bytes(std::string_view bytes) {
        if (!command.empty() && !job) start_job();
        while (!bytes.empty()) {
            ssize_t count = write_some(fd.get(), bytes);
            if (count > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EAGAIN) {
                pollfd watched{fd.get(), POLLOUT, 0};
                Waited waited = wait_unless_ending(std::span(&watched, 1), std::nullopt, run_ending);
                if (waited == Waited::run_ending) throw KeluError::break_request();
                if (waited == Waited::failed) fail(ErrorCode::device_unavailable);
                continue;
            }
            int error_number = count < 0 ? errno : EIO;
            if (!command.empty()) {
                finish_job();
                fail(ErrorCode::device_unavailable);
            }
            fail(printer_error(error_number));
        }
    }
};

Printer::Printer(Setup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}

Printer::~Printer() { close(); }

void Printer::stop_waiting_when(std::function<bool()> run_ending) { impl_->run_ending = std::move(run_ending); }

void Printer::print_line(const Text& text) {
    fault_point(FaultPoint::print);
    SigpipeIgnored guard;
    if (!impl_->opened) impl_->open();
    impl_->write_bytes(impl_->lines.take(text + "\r\n"));
}

void Printer::end_job() {
    switch (impl_->finish_job()) {
    case Impl::JobEnd::printed: return;
    case Impl::JobEnd::failed: fail(ErrorCode::device_unavailable);
    // Cut short by a break or hang-up: the run ends as that break, not as a job printed.
    case Impl::JobEnd::left_running: throw KeluError::break_request();
    }
}

void Printer::close() noexcept {
    impl_->finish_job();
    impl_->fd.reset();
    impl_->opened = false;
    impl_->command.clear();
}

}  // namespace kelu
