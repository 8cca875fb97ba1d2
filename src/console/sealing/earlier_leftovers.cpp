#include "console/sealing/earlier_leftovers.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/sealed/sealed_form.h"
#include "console/model/document_file.h"
#include "console/model/error.h"
#include "console/model/names.h"
#include "console/sealing/new_file.h"
#include "console/system/files/file_at.h"
#include "console/system/files/io.h"

namespace kelu {

namespace {

// Small letters need no test, since the names come here already in capitals.
bool six_letters_or_digits(std::string_view text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The old temporary of DOC.DIR: DOC.TMP.
std::string temporary_of(const std::string& folded_name) {
    const std::optional<Text> document = document_of_file(folded_name);
    return document ? *document + ".TMP" : std::string();
}

// For DOC.DIR both .DOC.DIR.A1B2C3 and ..DOC.DIR.DCHECK.A1B2C3 match. An empty base is turned away
// first, since its prefix would be two bare dots and could match unrelated files.
bool hidden_leftover_of(const std::string& folded, const std::string& base) {
    if (base.empty()) return false;
    const std::string own = "." + base + ".";
    if (folded.starts_with(own)) {
        std::string_view rest = std::string_view(folded).substr(own.size());
        return six_letters_or_digits(rest) || rest == "SEALED";
    }
    const std::string check = ".." + base + ".DCHECK.";
    return folded.starts_with(check) && six_letters_or_digits(std::string_view(folded).substr(check.size()));
}

struct Leftover {
    std::string name;
    bool temporary = false;  // name.tmp, which the user sees
    bool redundant = false;
    std::string sealed;      // its sealed bytes, when it holds a sealed form of the document
};

// Whether the sealed bytes in the named file decipher to exactly the plain form.
bool deciphers_to(const Folder& folder, const std::string& name, std::string_view plain, const CommandLine& d,
                  const Secret& password, const RunWaits& waits, std::size_t store_capacity) {
    OpenedFile opened = folder.open_regular(name);
    if (!opened) return false;
    Deciphered found = decipher_file(opened.fd.get(), d, password, waits, store_capacity);
    return found.form == DocumentForm::deciphered && found.text.exact && std::string_view(found.text.bytes) == plain;
}

void put_sealed_back(const DocumentPlace& place, std::string_view sealed_bytes) {
    NewFile file(place.folder, place.file_name);
    file.write(sealed_bytes);
    file.put_in_place();
}

}  // namespace

bool is_earlier_leftover(const std::string& entry, const std::string& folded_name) {
    const std::string folded = capitals(entry);
    const std::string temporary = temporary_of(folded_name);
    return (!temporary.empty() && folded == temporary) || hidden_leftover_of(folded, folded_name) ||
           hidden_leftover_of(folded, temporary);
}

bool has_leftovers(const DocumentPlace& place) {
    for (const std::string& entry : place.folder.names())
        if (is_earlier_leftover(entry, place.folded_name)) return true;
    return false;
}

void take_up_leftovers(const DocumentPlace& place, Deciphered& document, const CommandLine& d,
                       const Secret& password, const RunWaits& waits, std::size_t store_capacity) {
    if (document.form == DocumentForm::not_deciphered) return;
    // Only a plain form held whole can prove a leftover redundant.
    const bool whole = document.text.exact;
    const std::string_view plain = document.text.bytes;
    // The most that a leftover accounted for by the plain form can hold (a notice form of
    // its sealed form); one larger is not read.
    const std::uint64_t most = plain.size() + (plain.size() / chunk_plain_size + 1) * chunk_overhead + code_page_bytes_needed;
    const std::string temporary = temporary_of(place.folded_name);
    std::vector<Leftover> leftovers;
    for (const std::string& entry : place.folder.names()) {
        if (!is_earlier_leftover(entry, place.folded_name)) continue;
        Entry found = place.folder.entry(entry);
        if (found.kind != EntryKind::regular || found.owner != this_user()) continue;
        Leftover leftover{entry, capitals(entry) == temporary, false, {}};
        std::optional<FileMarks> stamp = place.folder.marks(entry);
        if (!stamp) continue;
        if (!whole || stamp->size > most) {
            leftovers.push_back(std::move(leftover));
            continue;
        }
        std::optional<LockedString> bytes = place.folder.contents(entry);
        if (!bytes) continue;
        const std::size_t inner = sealed_offset(std::string_view(*bytes));
        std::string_view sealed_bytes = std::string_view(*bytes).substr(inner);
        if (has_magic(sealed_bytes)) {
            if (deciphers_to(place.folder, entry, plain, d, password, waits, store_capacity)) {
                leftover.redundant = true;
                leftover.sealed = sealed_bytes;
            }
        } else {
            leftover.redundant = plain.starts_with(std::string_view(*bytes));
        }
        leftovers.push_back(std::move(leftover));
    }
    // A name.tmp the document does not account for is the user's to sort out: nothing changes.
    for (const Leftover& leftover : leftovers)
        if (leftover.temporary && !leftover.redundant) fail(ErrorCode::file_already_exists);

    for (const Leftover& leftover : leftovers) {
        if (!leftover.redundant) continue;
        if (document.form == DocumentForm::plain && !leftover.sealed.empty()) {
            // The document was left plain by a kill; its own sealed form takes its place again.
            put_sealed_back(place, leftover.sealed);
            document.form = DocumentForm::deciphered;
        }
        place.folder.remove(leftover.name);
    }
    if (!leftovers.empty()) place.folder.sync();
}

bool give_back_notice_form(const DocumentPlace& place, int file) {
    std::optional<std::string> first = read_start(file, code_page_bytes_needed);
    std::optional<FileMarks> stamp = regular_file_marks(file);
    if (!first || !stamp) return false;
    const std::size_t inner = sealed_offset(*first);
    if (inner == 0 || stamp->size < inner) return false;
    std::optional<SealedHeader> header = parse_header(std::string_view(*first).substr(inner));
    if (!header || !whole_length(*header, stamp->size - inner)) return false;
    // Copied a block at a time: the file may be of any size.
    NewFile sealed(place.folder, place.file_name);
    std::string block(chunk_sealed_size, '\0');
    for (std::uint64_t at = inner; at < stamp->size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), stamp->size - at));
        ssize_t got = read_at(file, block.data(), want, at);
        if (got <= 0) return false;
        sealed.write(std::string_view(block.data(), static_cast<std::size_t>(got)));
        at += static_cast<std::uint64_t>(got);
    }
    sealed.put_in_place();
    return true;
}

}  // namespace kelu
