// Sealing and unsealing document files through the cipher commands C and D, the lock
// a run holds on a document meanwhile, and the reseal of a document that lies
// deciphered when the run ends.

#include <functional>

#include "base/folders.h"
#include "console/console.h"
#include "console/disk/files.h"
#include "console/disk/key_cost.h"
#include "console/disk/leftovers.h"
#include "console/run/command_search.h"
#include "console/system/file_contents.h"

namespace kelu {

namespace {

// D's exit status when it could not decipher (a wrong password or a damaged file): it
// has then written its notice in place of the plain form.
constexpr int not_deciphered_status = 3;

// While the command runs, the temporary file holds the only sure copy of the document.
// Unless kept, it goes back under the document's own name, over whatever the command
// may have left there, however the run leaves this step.
class PutBack {
public:
    PutBack(FileTable& files, std::string temporary_path, std::string document_path)
        : files_(files), temporary_path_(std::move(temporary_path)), document_path_(std::move(document_path)) {}
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;
    ~PutBack() {
        if (kept_) return;
        try {
            files_.replace_path(temporary_path_, document_path_);
        } catch (...) {
            // The run is ending already; the document still lies under the temporary name.
        }
    }
    void keep() { kept_ = true; }

private:
    FileTable& files_;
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

struct Conversion {
    const char* program;
    // Run once the document lies under the temporary name, before the command.
    std::function<void(const std::string& temporary_path, const std::string& document_path)> before;
    std::vector<std::string> environment;
    bool notice_allowed = false;
};

// Steps 1 and 2 of a seal or unseal: the document goes to the temporary name and the
// command makes the other form under the document's name from it. Returns (with the
// command's status) only when that form is there; otherwise the document is back under
// its own name and the run ends.
int convert(Console& console, const CommandSettings& commands, const Conversion& conversion, const Text& name,
            const Secret& password) {
    FileTable& files = console.files();
    const Text document = name + ".dir";
    const Text temporary = name + ".tmp";
    // Taken while the document lies there, so that the new form keeps its spelling.
    std::string document_path = files.disk_path(document);
    files.require_regular(document);
    // Without the command nothing may be renamed: the run ends here.
    if (!program_command(cp437(conversion.program), {}, commands)) fail(ErrorCode::illegal_function_call);

    files.rename(document, temporary);
    std::string temporary_path = files.disk_path(temporary);
    PutBack put_back(files, temporary_path, document_path);
    if (conversion.before) conversion.before(temporary_path, document_path);

    SecretCopy input(password);
    int status = console.run_program(cp437(conversion.program),
                                     {cp437("-"), cp437(temporary_path), cp437(document_path)}, &input.text(),
                                     conversion.environment);
    bool accepted = status == 0 || (conversion.notice_allowed && status == not_deciphered_status);
    if (!accepted || !files.exists(document)) {
        // A command cut short by a break or hang-up ends the run as that break.
        console.step_check();
        fail(ErrorCode::device_io_error);
    }
    put_back.keep();
    return status;
}

std::string last_part(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool begins_sealed(const std::string& path) {
    std::optional<std::string> start = read_start(path, 8);
    return start && *start == "KELUSEAL";
}

// The plain form D makes of a sealed file with this password, under a hidden name of
// the document's own, removed whatever happens (a kill leaves it to the leftovers).
class CheckOutput {
public:
    explicit CheckOutput(const std::string& document_path)
        : path_(parent_folder(document_path) + "/." + last_part(document_path) + ".dcheck") {}
    ~CheckOutput() { remove_synced(path_); }
    CheckOutput(const CheckOutput&) = delete;
    CheckOutput& operator=(const CheckOutput&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

void Console::hold_document(const Text& dir_name, FileAction action) {
    std::string full = files_->full_name(dir_name);
    std::string folder = parent_folder(files_->disk_path(dir_name));
    if (!locks_.take(folder, full, action)) return;
    std::string base = last_part(full);
    std::vector<std::string> bases{base};
    if (base.ends_with(".DIR")) bases.push_back(base.substr(0, base.size() - 4) + ".TMP");
    remove_leftovers(folder, bases);
}

void Console::release_document(const Text& dir_name) { locks_.release(files_->full_name(dir_name)); }

bool Console::deciphers_to(const std::string& sealed_path, const std::string& plain_path, const Secret& password) {
    CheckOutput check(plain_path);
    SecretCopy input(password);
    int status = run_program(cp437("D"), {cp437("-"), cp437(sealed_path), cp437(check.path())}, &input.text());
    return status == 0 && same_contents(check.path(), plain_path);
}

bool Console::take_up_leftover_pair(const Text& name, const Secret& password, SealedCopy& sealed_form) {
    const Text document = name + ".dir";
    const Text temporary = name + ".tmp";
    if (!files_->exists(document) || !files_->exists(temporary)) return false;
    const std::string document_path = files_->disk_path(document);
    const std::string temporary_path = files_->disk_path(temporary);
    const bool document_sealed = begins_sealed(document_path);
    if (document_sealed == begins_sealed(temporary_path)) fail(ErrorCode::file_already_exists);
    const std::string& sealed_path = document_sealed ? document_path : temporary_path;
    const std::string& plain_path = document_sealed ? temporary_path : document_path;
    if (!deciphers_to(sealed_path, plain_path, password)) fail(ErrorCode::file_already_exists);
    if (document_sealed) {
        // A seal was killed before its plain copy went: that copy goes now.
        delete_file(temporary);
        return false;
    }
    // An open was killed after D: the document is taken as opened.
    sealed_form.take(temporary_path, document_path);
    return true;
}

void Console::seal_document(const Text& name, const Secret& password) {
    const Text document = name + ".dir";
    hold_document(document, FileAction::rename);
    const bool opened = unsealed_ && unsealed_->name == name;
    if (opened && !unsealed_->deciphered && unsealed_->sealed_form.held()) {
        // D could not decipher it: the sealed form it was opened from goes back as it
        // was, and C unwraps nothing.
        bool back = unsealed_->sealed_form.put_back();
        unsealed_.reset();
        if (!back) fail(ErrorCode::device_io_error);
        release_document(document);
        return;
    }
    // A seal of an opened document that fails (for lack of room, say) puts the sealed
    // form it was opened from back over the plain one: viewing changed nothing, and the
    // document must not stay deciphered.
    OnFailure restore([&] {
        if (opened && unsealed_->sealed_form.put_back()) unsealed_.reset();
    });
    Conversion conversion{"C", nullptr, {}, false};
    // Never sealed again at less than the cost it had.
    if (opened)
        conversion.environment = sealing_environment(KeyCostSetting{settings_.kdf_opslimit, settings_.kdf_memlimit, settings_.kdf_lanes},
                                                     unsealed_->sealed_form.cost());
    convert(*this, command_settings(), conversion, name, password);
    restore.dismiss();
    if (opened) unsealed_.reset();
    delete_file(name + ".tmp");
    release_document(document);
}

void Console::unseal_document(const Text& name, const Secret& password) {
    const Text document = name + ".dir";
    hold_document(document, FileAction::rename);
    OnFailure release([&] { release_document(document); });
    auto unsealed = std::make_unique<Unsealed>();
    unsealed->name = name;
    unsealed->password.assign(password.view());
    if (!take_up_leftover_pair(name, password, unsealed->sealed_form)) {
        // The sealed form is kept safe before anything is deciphered.
        Conversion conversion{"D",
                              [&](const std::string& temporary_path, const std::string& document_path) {
                                  unsealed->sealed_form.take(temporary_path, document_path);
                              },
                              {},
                              true};
        unsealed->deciphered = convert(*this, command_settings(), conversion, name, password) == 0;
    }
    release.dismiss();
    // From here until its seal the document lies deciphered on disk (or shows D's notice).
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
