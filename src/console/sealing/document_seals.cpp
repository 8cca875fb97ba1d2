#include "console/sealing/document_seals.h"

#include "base/sealed/sealed_form.h"
#include "console/model/error.h"
#include "console/sealing/earlier_leftovers.h"
#include "console/sealing/journal/journal.h"
#include "console/sealing/journal/journal_form.h"
#include "console/sealing/new_file.h"
#include "console/system/files/io.h"
#include "console/system/machine/machine_place.h"

namespace kelu {

struct DocumentSeals::Writing : BlockSink {
    DocumentPlace place;
    LockedString plain;
    std::unique_ptr<Journal> journal;

    void transfer(std::string_view block) override {
        plain.append(block);
        journal->append(block);
    }
};

struct DocumentSeals::Opened {
    DocumentPlace place;
    Deciphered document;
    // A document found plain is sealed from its own file, as it was when it was shown.
    UniqueFd file;
    FileMarks shown;
    // Held while a document found plain waits for its seal on the return.
    std::unique_ptr<Journal> claim;
};

DocumentSeals::DocumentSeals(SealingSettings settings, RunWaits waits)
    : settings_(std::move(settings)), waits_(std::move(waits)), place_(this_machine_place()) {}

std::unique_ptr<Journal> DocumentSeals::journal_of(const DocumentPlace& place) const {
    return std::make_unique<Journal>(
        place.folder, place.file_name,
        JournalIdentity{place.folder.identity(), this_user(), place.folded_name, number_of(settings_.code_page), place_});
}

DocumentSeals::~DocumentSeals() = default;

BlockSink& DocumentSeals::begin_writing(const ResolvedName& name) {
    auto writing = make_locked<Writing>();
    // Room for a whole document at once, so that no block's Enter waits for more locked memory.
    writing->plain.reserve(largest_journal());
    writing->place = document_place(name);
    const DocumentPlace& place = writing->place;
    check_writable(place);
    // The claim on the name comes first: from here on no other run writes it.
    writing->journal = journal_of(place);
    writing->journal->claim_for_writing(writing->plain);
    // What a seal killed before it took the name left holds only sealed bytes.
    remove_private_names(place.folder, place.file_name);
    writing_ = std::move(writing);
    return *writing_;
}

LockedLines DocumentSeals::journaled_lines() const {
    LockedLines lines;
    if (!writing_) return lines;
    // Every line as write_file_line wrote it: a double quote, the text, a double quote, CR LF.
    std::string_view rest = writing_->plain;
    for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2)) {
        std::string_view line = rest.substr(0, end);
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
        lines.emplace_back(line);
    }
    return lines;
}

bool DocumentSeals::journal_keeps_lines() const { return writing_ && writing_->journal->keyed(); }

DocumentForm DocumentSeals::unseal(const ResolvedName& name, const Secret& password) {
    auto opened = make_locked<Opened>();
    opened->place = document_place(name);
    const DocumentPlace& place = opened->place;
    const CommandLine d = cipher_command_line(decipher_command, settings_.commands);
    Entry entry = place.folder.entry(place.file_name);
    if (entry.kind == EntryKind::missing) fail(ErrorCode::file_not_found);
    if (entry.kind != EntryKind::regular) fail(ErrorCode::path_file_access_error);

    OpenedFile file = place.folder.open_regular(place.file_name);
    if (!file) fail(file.not_regular ? ErrorCode::path_file_access_error : ErrorCode::file_not_found);
    // Reading claims nothing. Taking up what earlier versions left changes the disk: that
    // takes the writer's claim, and is passed over while another run writes the document.
    std::unique_ptr<Journal> changes;
    Journal::Hold hold = Journal::Hold::not_made;
    auto may_change = [&] {
        if (!changes) {
            changes = journal_of(place);
            hold = changes->claim_to_hold();
        }
        return hold == Journal::Hold::held;
    };
    std::optional<std::string> first = read_start(file.fd.get(), notice_opening.size() + sealed_magic.size());
    if (first && sealed_offset(*first) != 0 && may_change()) {
        if (give_back_notice_form(place, file.fd.get())) {
            file = place.folder.open_regular(place.file_name);
            if (!file) fail(ErrorCode::file_not_found);
        }
    }
    std::optional<FileMarks> shown = regular_file_marks(file.fd.get());
    if (!shown) fail(ErrorCode::device_io_error);
    opened->document = decipher_file(file.fd.get(), d, password, waits_, settings_.store_capacity);
    if (has_leftovers(place) && may_change())
        take_up_leftovers(place, opened->document, d, password, waits_, settings_.store_capacity);
    // A document of the other code page shows its letters by their nearest form here; its
    // file keeps its bytes. One found plain is taken as the run's.
    if (opened->document.form == DocumentForm::deciphered) {
        std::optional<std::string> start = read_start(file.fd.get(), code_page_bytes_needed);
        const CodePage recorded = start ? recorded_code_page(*start).value_or(CodePage::cp437) : CodePage::cp437;
        if (recorded != settings_.code_page) {
            LockedString in_page;
            in_page.reserve(opened->document.text.bytes.size());
            append_converted(in_page, opened->document.text.bytes, recorded, settings_.code_page);
            opened->document.text.bytes = std::move(in_page);
        }
    }
    if (opened->document.form == DocumentForm::plain) {
        // Sealed on the return: this run writes it from now on. Where no claim can be
        // made (a read-only disk), the document is still shown, and the seal claims again.
        may_change();
        if (hold == Journal::Hold::held_elsewhere) fail(ErrorCode::permission_denied);
        if (hold == Journal::Hold::held) opened->claim = std::move(changes);
        opened->file = std::move(file.fd);
        opened->shown = *shown;
    }
    DocumentForm form = opened->document.form;
    opened_ = std::move(opened);
    return form;
}

const KeptText* DocumentSeals::opened_text(const ResolvedName& name) const {
    if (!opened_ || !opened_->place.named(name)) return nullptr;
    return &opened_->document.text;
}

void DocumentSeals::close_opened() {
    if (opened_ && opened_->document.form != DocumentForm::plain) opened_.reset();
}

void DocumentSeals::seal_text(const DocumentPlace& place, const FilterInput& plain, const Secret& password,
                              const std::function<void()>& before_taking_name) {
    // Without C nothing is made.
    const CommandLine c = cipher_command_line(encipher_command, settings_.commands, settings_.code_page);
    NewFile file(place.folder, place.file_name);
    FilterEnd end = run_filter(encipher_command, c, password, plain,
                               [&](std::string_view sealed) { file.write(sealed); }, waits_);
    if (end.stopped) throw KeluError::break_request();
    if (end.status != 0 || !end.input_taken) {
        if (waits_.ending()) throw KeluError::break_request();
        fail(ErrorCode::device_io_error);
    }
    if (before_taking_name) before_taking_name();
    file.put_in_place();
}

void DocumentSeals::check_as_shown(const Opened& opened) const {
    // Changed since it was shown, or another file under its name: it is not what the user
    // saw and confirmed, so it stays as it is.
    std::optional<FileMarks> now = regular_file_marks(opened.file.get());
    std::optional<FileMarks> named = opened.place.folder.marks(opened.place.file_name);
    if (!now || !named || *now != opened.shown || *named != opened.shown) fail(ErrorCode::path_file_access_error);
}

void DocumentSeals::seal(const ResolvedName& name, const Secret& password) {
    if (writing_ && writing_->place.named(name)) {
        writing_->journal->wait_for_disk();
        seal_text(writing_->place, {-1, writing_->plain}, password);
        writing_->journal->remove();
        writing_.reset();
    } else if (opened_ && opened_->place.named(name) && opened_->document.form == DocumentForm::plain) {
        if (!opened_->claim) {
            auto claim = journal_of(opened_->place);
            if (claim->claim_to_hold() == Journal::Hold::held_elsewhere) fail(ErrorCode::permission_denied);
            opened_->claim = std::move(claim);
        }
        // Every byte of the file, however much of it was shown.
        const Opened& opened = *opened_;
        check_as_shown(opened);
        seal_text(opened.place, {-1, {}, opened.file.get(), opened.shown.size}, password,
                  [&] { check_as_shown(opened); });
        opened_->claim->remove();
        opened_.reset();
    } else {
        fail(ErrorCode::illegal_function_call);
    }
    // A break or hang-up that came while C finished: the seal stands, and the run ends.
    if (waits_.ending()) throw KeluError::break_request();
}

void DocumentSeals::drop_all() noexcept {
    writing_.reset();
    opened_.reset();
}

}  // namespace kelu
