#include "console/run/printer.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "base/os/fault_hook.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/run/printer_lines.h"
#include "console/system/files/io.h"
#include "console/system/folders/paths.h"
#include "console/system/printer/printer_port.h"
#include "console/system/processes/child_process.h"
#include "console/system/processes/program_search.h"
#include "console/system/signals/sigpipe_ignored.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

struct Printer::Impl {
    Setup setup;
    std::function<bool()> run_ending;
    bool opened = false;
    // A device or file stays open; a command is started anew for each job.
    std::vector<std::string> command;
    UniqueFd fd;
    ChildProcess job;
    PrinterLines lines{PrintForm::cp437};

    explicit Impl(Setup s) : setup(std::move(s)) {}

    // Without a setting: the first spooler on PATH, else the first device that is there.
    void pick_default(std::string& path) {
        for (const char* spooler : {"lp", "lpr"}) {
            if (std::optional<std::string> found = find_on_path(spooler, setup.search_path)) {
                command = {*found};
                return;
            }
        }
        for (const std::string& device : setup.default_devices) {
            if (path_exists(device)) {
                path = device;
                return;
            }
        }
        fail(ErrorCode::device_unavailable);
    }

    void open() {
        std::string path;
        if (!setup.setting.empty() && setup.setting.front() == '|') {
            command = {"/bin/sh", "-c", setup.setting.substr(1)};
        } else if (!setup.setting.empty()) {
            path = setup.setting;
        } else {
            pick_default(path);
        }
        PrintForm form = PrintForm::utf8;
        if (command.empty()) {
            OpenedPrinter printer = open_printer(path);
            if (!printer) fail(printer_error(printer.error));
            fd = std::move(printer.fd);
            if (printer.character_device) form = PrintForm::cp437;
        }
        lines = PrinterLines(setup.form.value_or(form), setup.code_page);
        opened = true;
    }

    // The command of a job reads the bytes from a pipe; what it writes itself would
    // land on the program's screen, so it goes nowhere.
    void start_job() {
        ProgramStart start{command.front(), command, setup.environment, -1, {}, false};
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
    SigpipeIgnored guard;  // a printer command that stops reading: EPIPE, not the end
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
