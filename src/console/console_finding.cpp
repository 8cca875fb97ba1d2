// Searching the current folder: which entries are documents as the name rules take them,
// opened as an open for reading opens them, and the search itself. Nothing is written.
#include <algorithm>

#include "base/sealed/sealed_form.h"
#include "base/text/search_fold.h"
#include "console/console.h"
#include "console/disk/disk_names.h"
#include "console/folder_targets.h"
#include "console/model/document_file.h"
#include "console/run/command_search.h"
#include "console/sealing/ciphers/deciphers_at_once.h"
#include "console/system/files/io.h"
#include "console/system/folders/folder.h"
#include "console/system/machine/machine_room.h"

namespace kelu {

namespace {

// The entry's name in code page 437, when every character of it has a byte there.
std::optional<Text> name_in_437(const std::string& utf8) {
    // The loop has no step of its own: next_utf8 moves at past each character it reads. One
    // character without a byte gives up the whole name.
    Text out;
    for (std::size_t at = 0; at < utf8.size();) {
        std::optional<std::uint8_t> byte = cp437_byte(next_utf8(utf8, at));
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

// The entry is the one that typing its name without ".dir" opens.
bool taken_as_document(const Text& name, const std::string& entry, const std::optional<std::string>& current) {
    // The name goes the whole way that a typed one does, to a document, a file name, a resolved
    // name and a path on disk, and must come back to the same entry. An entry is left out when
    // disk_path prefers another spelling.
    const std::optional<Text> document = document_of_file(name);
    if (!document) return false;
    auto resolved = resolve_name(document_file(*document), current, Wildcards::refused);
    const ResolvedName* found = std::get_if<ResolvedName>(&resolved);
    // An empty start and a single part mean that the name stays in the current folder, so the path
    // is a bare entry name and can be compared with entry.
    return found && found->start.empty() && found->parts.size() == 1 && disk_path(*found) == entry;
}

}  // namespace

// Each call replaces targets_, so positions from an earlier listing no longer hold. A name in
// documents.names and its target in targets_->targets share one position, which find_text relies
// on; entries passed over take no position in either.
FolderDocuments Console::take_folder_documents() {
    FolderDocuments documents;
    targets_ = std::make_unique<FolderTargets>();
    Folder& folder = targets_->folder;
    if (!folder.open(".")) fail(ErrorCode::path_not_found);
    const std::vector<std::string> entries = folder.names();  // in byte order
    const std::optional<std::string> current = current_directory();
    for (const std::string& entry : entries) {
        std::optional<Text> name = name_in_437(entry);
        if (!name || !taken_as_document(*name, entry, current)) continue;
        const Text shown = converted(*name, CodePage::cp437, code_page_);
        auto pass_over = [&](PassedOver why) { documents.passed_over.emplace_back(shown, why); };
        const Entry kind = folder.entry(entry);
        if (kind.kind != EntryKind::regular) {
            // An entry gone since names() was read is dropped without a word; a link is reported
            // as not_regular.
            if (kind.kind != EntryKind::missing) pass_over(PassedOver::not_regular);
            continue;
        }
        // The entry may have changed since it was looked at, so the opening tells once more
        // whether it is a regular file.
        OpenedFile file = folder.open_regular(entry);
        if (!file) {
            pass_over(file.not_regular ? PassedOver::not_regular : PassedOver::unreadable);
            continue;
        }
        // Owner and size are asked of the open descriptor, so they belong to the file whose start
        // is read below, whatever the name has come to mean since.
        std::optional<FileMarks> status = regular_file_marks(file.fd.get());
        if (!status || status->owner != this_user()) {
            pass_over(PassedOver::other_owner);
            continue;
        }
        if (status->size > largest_searched_file) {
            pass_over(PassedOver::too_large);
            continue;
        }
        std::optional<std::string> start = read_start(file.fd.get(), code_page_bytes_needed);
        if (!start) {
            pass_over(PassedOver::unreadable);
            continue;
        }
        SearchTarget target{entry, std::nullopt};
        const std::size_t inner = sealed_offset(*start);
        const std::string_view sealed = std::string_view(*start).substr(inner);
        if (has_magic(sealed)) {
            std::optional<SealedHeader> header = parse_header(sealed);
            // The length is counted from where the sealed form begins: with inner 100 and a file
            // of 1100 bytes, the header must account for 1000.
            if (!header || !whole_length(*header, status->size - inner)) {
                pass_over(PassedOver::damaged);
                continue;
            }
            target.recorded = header->code_page;
            // The two maxima are kept apart and may come from different files: 4 lanes with memory
            // 64 and 1 lane with memory 256 leave 4 and 256.
            targets_->lanes = std::max(targets_->lanes, header->cost.lanes);
            targets_->memory = std::max(targets_->memory, header->cost.memory);
        }
        // Both lists grow here and nowhere else, which keeps their positions equal. A file without
        // the magic is a target too, with no recorded code page.
        documents.names.push_back(shown);
        targets_->targets.push_back(std::move(target));
    }
    return documents;
}

// The numbers in documents are positions in the last listing; at() throws for one outside it.
// Without a listing the result is empty.
FindResult Console::find_text(const std::vector<std::size_t>& documents, const Text& text, const Secret& password,
                              const std::function<void(std::size_t done, std::size_t of)>& progress) {
    FindResult result;
    if (!targets_) return result;
    std::vector<const SearchTarget*> chosen;
    // These pointers lead into targets_->targets, so that vector must not change until the search
    // is over.
    for (std::size_t index : documents) chosen.push_back(&targets_->targets.at(index));
    const MachineRoom room = machine_room();
    SearchSetup setup{cipher_command_line(decipher_command, command_settings()), code_page_,
                      deciphers_at_once({room.cores, room.memory, targets_->lanes, targets_->memory, chosen.size()}),
                      [&](std::size_t done) {
                          // Calling an empty std::function throws, so a caller who wants no
                          // progress may pass one.
                          if (progress) progress(done, chosen.size());
                      }};
    const LockedString folded_text = folded(code_page_, text);
    SearchResult found = search_documents(targets_->folder, chosen, password, folded_text, setup, run_waits(), store_);
    for (SearchOutcome outcome : found.outcomes) {
        switch (outcome) {
        case SearchOutcome::searched: result.outcomes.push_back(FindOutcome::searched); break;
        case SearchOutcome::plain: result.outcomes.push_back(FindOutcome::plain); break;
        case SearchOutcome::not_opened: result.outcomes.push_back(FindOutcome::not_opened); break;
        case SearchOutcome::not_searched: result.outcomes.push_back(FindOutcome::not_searched); break;
        }
    }
    for (FoundLine& line : found.found)
        result.found.push_back({documents.at(line.document), line.line, std::move(line.text)});
    return result;
}

}  // namespace kelu
