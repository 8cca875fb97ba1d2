// Sealing and unsealing document files through the cipher commands C and D, and the
// reseal of a document that lies deciphered when the run ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "console/console.h"
#include "console/fault_hook.h"
#include "console/files.h"

namespace kelu {

namespace {

// Makes a rename last (a power cut must not bring back the other name).
void sync_folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// While the command runs, the temporary file holds the only sure copy of the document.
// Unless kept, it goes back under the document's own name, over whatever the command
// may have left there, however the run leaves this step.
class PutBack {
public:
    PutBack(std::string temporary_path, std::string document_path)
        : temporary_path_(std::move(temporary_path)), document_path_(std::move(document_path)) {}
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;
    ~PutBack() {
        if (kept_) return;
        if (std::rename(temporary_path_.c_str(), document_path_.c_str()) == 0) sync_folder_of(document_path_);
    }
    void keep() { kept_ = true; }

private:
    std::string temporary_path_;
    std::string document_path_;
    bool kept_ = false;
};

// Runs an action when the scope is left by a failure, unless dismissed.
class OnFailure {
public:
    explicit OnFailure(std::function<void()> action) : action_(std::move(action)) {}
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;
    ~OnFailure() {
        if (action_) action_();
    }
    void dismiss() { action_ = nullptr; }

private:
    std::function<void()> action_;
};

// Where an opened document's sealed form waits, hidden beside it: ".<name>.dir.sealed".
std::string sealed_copy_path(const std::string& document_path) {
    std::size_t slash = document_path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return document_path.substr(0, start) + "." + document_path.substr(start) + ".sealed";
}

// Steps 1 and 2 of a seal or unseal: the document goes to the temporary name and the
// command makes the other form under the document's name from it. Returns only when
// that form is there; otherwise the document is back under its own name and the run ends.
void convert(Console& console, const char* program, const Text& name, const Secret& password) {
    FileTable& files = console.files();
    const Text document = name + ".dir";
    const Text temporary = name + ".tmp";
    // Taken while the document lies there, so that the new form keeps its spelling.
    std::string document_path = files.disk_path(document);

    files.rename(document, temporary);
    std::string temporary_path = files.disk_path(temporary);
    PutBack put_back(temporary_path, document_path);

    SecretCopy input(password);
    int status = console.run_command(cp437(program), {cp437("-"), cp437(temporary_path), cp437(document_path)},
                                     &input.text());
    if (status != 0 || !files.exists(document)) fail(ErrorCode::device_io_error);
    put_back.keep();
}

}  // namespace

void Console::seal_document(const Text& name, const Secret& password) {
    Unsealed* opened = unsealed_ && unsealed_->name == name ? unsealed_.get() : nullptr;
    // A seal of an opened document that fails (on a full disk, say) puts the sealed form
    // it was opened from back over the plain one: viewing changed nothing, and the
    // document must not stay deciphered.
    OnFailure restore([&] {
        if (!opened || opened->sealed_copy.empty()) return;
        if (std::rename(opened->sealed_copy.c_str(), opened->path.c_str()) != 0) return;
        sync_folder_of(opened->path);
        unsealed_.reset();
    });
    convert(*this, "C", name, password);
    restore.dismiss();
    if (opened) {
        if (!opened->sealed_copy.empty()) {
            fault_point(FaultPoint::remove);
            if (::unlink(opened->sealed_copy.c_str()) == 0) sync_folder_of(opened->sealed_copy);
        }
        unsealed_.reset();
    }
    delete_file(name + ".tmp");
}

void Console::unseal_document(const Text& name, const Secret& password) {
    convert(*this, "D", name, password);
    // From here until its seal the document lies deciphered on disk, and its sealed
    // form is kept aside in place of the temporary file.
    auto unsealed = std::make_unique<Unsealed>();
    unsealed->name = name;
    unsealed->password.assign(password.view());
    unsealed->path = files_->disk_path(name + ".dir");
    unsealed->sealed_copy = sealed_copy_path(unsealed->path);
    std::string temporary_path = files_->disk_path(name + ".tmp");
    unsealed_ = std::move(unsealed);
    fault_point(FaultPoint::rename);
    if (std::rename(temporary_path.c_str(), unsealed_->sealed_copy.c_str()) == 0) {
        sync_folder_of(unsealed_->sealed_copy);
        return;
    }
    // The delete names what is wrong (the command took the temporary file away).
    unsealed_->sealed_copy.clear();
    delete_file(name + ".tmp");
}

void Console::reseal_if_unsealed() {
    if (!unsealed_) return;
    Text name = unsealed_->name;
    Secret password;
    password.assign(unsealed_->password.view());
    // On the way out nothing may escape; a seal that fails has put the document back
    // under its own name, sealed as it was when it could.
    try {
        files_->close(2);
        seal_document(name, password);
    } catch (...) {
    }
    unsealed_.reset();
}

}  // namespace kelu
