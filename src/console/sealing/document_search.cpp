#include "console/sealing/document_search.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>

#include "base/sealed/cipher_status.h"
#include "base/text/search_fold.h"
#include "console/model/error.h"
#include "console/model/lines/item_reader.h"
#include "console/system/waiting/watch_set.h"

namespace kelu {

namespace {

// One D at work on one document, and what it has given so far.
struct Running {
    std::size_t index;
    std::unique_ptr<RunningFilter> filter;
    LockedString text;
    bool second_try;
};

bool is(const KeluError& error, ErrorCode code) { return error.number() == static_cast<int>(code); }

// The matching lines of a whole document, in the run's code page. Blanks after the last
// item end the document, as they end a viewer's reading of it. An item too long for the
// store leaves the document unread: false, and no line of it found.
bool search_text(std::size_t index, const LockedString& text, CodePage page, std::string_view folded_text,
                 CodePage run_page, const TextStore& store, std::vector<FoundLine>& found) {
    HeldSource source(text);
    ItemReader reader(source);
    long line = 0;
    while (!reader.at_end()) {
        LockedString item;
        try {
            item = reader.read_item(store);
        } catch (const KeluError& error) {
            if (is(error, ErrorCode::input_past_end_of_file)) break;
            if (!is(error, ErrorCode::out_of_string_space)) throw;
            found.clear();
            return false;
        }
        ++line;
        if (!folded_holds(page, item, folded_text)) continue;
        FoundLine match{index, line, {}};
        if (page == run_page) match.text = item;
        else append_converted(match.text, item, page, run_page);
        found.push_back(std::move(match));
    }
    return true;
}

}  // namespace

SearchResult search_documents(const Folder& folder, const std::vector<const SearchTarget*>& targets,
                              const Secret& password, std::string_view folded_text, const SearchSetup& setup,
                              const RunWaits& waits, const TextStore& store) {
    SearchResult result;
    result.outcomes.assign(targets.size(), SearchOutcome::not_searched);
    std::vector<std::vector<FoundLine>> found(targets.size());
    WatchSet watches;
    if (!watches.open()) fail(errno == ENOMEM ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);

    std::deque<std::size_t> waiting, again;
    for (std::size_t i = 0; i < targets.size(); ++i) waiting.push_back(i);
    std::vector<Running> running;
    std::size_t done = 0;
    const std::size_t at_once = std::max<std::size_t>(setup.at_once, 1);

    auto start = [&](std::size_t index, bool second_try) {
        // Opened as it was taken: never through a link, only a regular file, this user's,
        // within the bound (a file changed since it was listed is looked at again).
        OpenedFile file = folder.open_regular(targets[index]->name);
        std::optional<FileMarks> status = file ? regular_file_marks(file.fd.get()) : std::nullopt;
        if (!status || status->owner != this_user() || status->size > largest_searched_file) {
            ++done;
            if (setup.progress) setup.progress(done);
            return;
        }
        auto filter = std::make_unique<RunningFilter>(setup.d, password, FilterInput{file.fd.get(), {}});
        watches.watch(filter->watch_fd(), WatchSet::readable);
        running.push_back({index, std::move(filter), {}, second_try});
    };
    auto finish = [&](Running& each) {
        const FilterEnd end = each.filter->end(false);
        SearchOutcome& outcome = result.outcomes[each.index];
        if (end.status == status_done || end.status == status_not_sealed) {
            const bool plain = end.status == status_not_sealed;
            const CodePage page = plain ? setup.run_page : targets[each.index]->recorded.value_or(CodePage::cp437);
            const bool read =
                search_text(each.index, each.text, page, folded_text, setup.run_page, store, found[each.index]);
            outcome = !read ? SearchOutcome::not_searched : plain ? SearchOutcome::plain : SearchOutcome::searched;
        } else if (end.status == status_not_deciphered) {
            outcome = SearchOutcome::not_opened;
        } else if (!each.second_try) {
            again.push_back(each.index);
            return;
        }
        ++done;
        if (setup.progress) setup.progress(done);
    };

    while (!waiting.empty() || !again.empty() || !running.empty()) {
        while (running.size() < at_once && !waiting.empty()) {
            start(waiting.front(), false);
            waiting.pop_front();
        }
        // A D that failed runs once more alone, once every other has ended.
        if (running.empty() && waiting.empty() && !again.empty()) {
            start(again.front(), true);
            again.pop_front();
        }
        // Every document left failed to open: nothing to wait for.
        if (running.empty()) continue;
        bool ended = false;
        for (std::size_t i = 0; i < running.size();) {
            Running& each = running[i];
            if (each.filter->pump([&](std::string_view bytes) { each.text.append(bytes); })) {
                watches.watch(each.filter->watch_fd(), 0);
                finish(each);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                ended = true;
                continue;
            }
            ++i;
        }
        if (ended) continue;
        // Every D still running is killed as it is left.
        if (waits.ending()) throw KeluError::break_request();
        waits.wait(watches.fd());
    }
    for (std::vector<FoundLine>& lines : found)
        for (FoundLine& line : lines) result.found.push_back(std::move(line));
    return result;
}

}  // namespace kelu
