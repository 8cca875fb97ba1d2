// Sealing and unsealing document files through the cipher commands C and D, and the
// reseal of a document that lies deciphered when the run ends.
#include <cstdio>
#include <functional>

#include "console/command_search.h"
#include "console/console.h"
#include "console/files.h"
#include "console/folders.h"

namespace kelu {

namespace {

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
        if (std::rename(temporary_path_.c_str(), document_path_.c_str()) == 0) sync_folder(parent_folder(document_path_));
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

// Steps 1 and 2 of a seal or unseal: the document goes to the temporary name and the
// command makes the other form under the document's name from it. Returns only when
// that form is there; otherwise the document is back under its own name and the run ends.
void convert(Console& console, const char* program, const Text& name, const Secret& password) {
    FileTable& files = console.files();
    const Text document = name + ".dir";
    const Text temporary = name + ".tmp";
    // Taken while the document lies there, so that the new form keeps its spelling.
    std::string document_path = files.disk_path(document);
    files.require_regular(document);
    // Without the command nothing may be renamed: the run ends here.
    if (!program_command(cp437(program), {})) fail(ErrorCode::illegal_function_call);

    files.rename(document, temporary);
    std::string temporary_path = files.disk_path(temporary);
    PutBack put_back(temporary_path, document_path);

    SecretCopy input(password);
    int status = console.run_command(cp437(program), {cp437("-"), cp437(temporary_path), cp437(document_path)},
                                     &input.text());
    if (status != 0 || !files.exists(document)) {
        // A command cut short by a break or hang-up ends the run as that break.
        console.step_check();
        fail(ErrorCode::device_io_error);
    }
    put_back.keep();
}

}  // namespace

void Console::seal_document(const Text& name, const Secret& password) {
    const bool opened = unsealed_ && unsealed_->name == name;
    // A seal of an opened document that fails (for lack of room, say) puts the sealed
    // form it was opened from back over the plain one: viewing changed nothing, and the
    // document must not stay deciphered.
    OnFailure restore([&] {
        if (opened && unsealed_->sealed_form.put_back()) unsealed_.reset();
    });
    convert(*this, "C", name, password);
    restore.dismiss();
    if (opened) unsealed_.reset();
    delete_file(name + ".tmp");
}

void Console::unseal_document(const Text& name, const Secret& password) {
    convert(*this, "D", name, password);
    // From here until its seal the document lies deciphered on disk.
    auto unsealed = std::make_unique<Unsealed>();
    unsealed->name = name;
    unsealed->password.assign(password.view());
    unsealed->sealed_form.take(files_->disk_path(name + ".tmp"), files_->disk_path(name + ".dir"));
    unsealed_ = std::move(unsealed);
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
