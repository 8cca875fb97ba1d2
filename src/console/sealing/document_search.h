// Searching documents for a text: D deciphers several at once into locked memory, each
// document's lines are compared under the search fold once D has ended with its verdict
// on the whole file, and only the matching lines are kept, in the documents' order.
// Nothing is written: no notice form is given back, no leftover taken up, no journal
// touched, and the files are only read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/os/locked_memory.h"
#include "base/sealed/sealed_form.h"
#include "base/secrets/secret.h"
#include "base/text/code_page.h"
#include "console/model/text_store.h"
#include "console/sealing/ciphers/cipher_filter.h"
#include "console/system/folders/folder.h"

namespace kelu {

// A document this program writes is at most some 124 KB; one of an earlier version or
// written by hand may be larger, but not beyond this.
inline constexpr std::uint64_t largest_searched_file = version_1_largest_file;

// A document to search: its name in the folder and the code page its header records
// (none for a file that is not in the sealed form, which is the run's if D finds it plain).
// It is opened only when its D starts, so that a folder of many documents holds no more
// files open than D run.
struct SearchTarget {
    std::string name;
    std::optional<CodePage> recorded;
};

enum class SearchOutcome {
    searched,      // deciphered and searched
    plain,         // found plain and searched as it stands
    not_opened,    // D's verdict: a wrong password or a damaged file
    not_searched,  // D failed twice, otherwise than by that verdict, the file could not be
                   // opened again as this user's regular file, or a line of it is too long
                   // for the run's text store
};

struct FoundLine {
    std::size_t document = 0;  // the target's index
    long line = 0;             // the item's number in the document, from 1
    LockedString text;         // the line in the run's code page
};

struct SearchResult {
    std::vector<SearchOutcome> outcomes;  // one a target
    std::vector<FoundLine> found;         // in the targets' order, then the lines'
};

struct SearchSetup {
    CommandLine d;
    CodePage run_page = CodePage::cp437;
    std::size_t at_once = 1;
    // Called each time a document is done, with how many are.
    std::function<void(std::size_t done)> progress;
};

// Searches the targets of the folder for the folded text (search_fold.h). A run that is
// to end stops every D and ends as a break.
SearchResult search_documents(const Folder& folder, const std::vector<const SearchTarget*>& targets,
                              const Secret& password, std::string_view folded_text, const SearchSetup& setup,
                              const RunWaits& waits, const TextStore& store);

}  // namespace kelu
