/*
 * Searches the current folder's documents for one text and pages the matching lines and the
 * outcomes on the screen. run_find guards find_text, which asks for the text, takes the folder's
 * documents once and repeats search_round, each time with a new password. The documents travel as
 * indexes into the folder's names; a further round gets just those that the last password did not
 * open. What the rounds found, opened or failed to search adds up to the exit status.
 */
#include "finding/find_text.h"

#include "console/model/lines/view_keeper.h"
#include "frame/frame.h"
#include "frame/password_prompts.h"
#include "frame/steps.h"

namespace kelu {

namespace {

constexpr int progress_row = 22;

// Writes lines as the viewer pages them: 17 a page, then the prompt and a clear screen.
class Pages {
public:
    explicit Pages(Console& console) : console_(console) {}

    void line(const Text& head, std::string_view text) {
        // The pause comes before the line that starts a new page, not after the one that fills a
        // page, so a listing of exactly 17 lines ends without a prompt.
        if (written_ > 0 && written_ % lines_per_page == 0) {
            console_.write_line(Text{});
            console_.read_item(console_.text("Pressione ENTER para continuar ..."), true);
            console_.clear_screen();
            console_.move_cursor(1, 1);
        }
        ++written_;
        console_.set_colors(2, 1);
        console_.write_text(head);
        console_.set_colors(15, 1);
        console_.write_line(text);
    }

private:
    Console& console_;
    long written_ = 0;
};

Text number(long value) { return std::to_string(value); }

// "12 de 64 documentos" and, once one is done, about how long the rest takes.
void show_progress(Console& console, Millis started, std::size_t done, std::size_t of) {
    Text line = number(static_cast<long>(done)) + console.text(" de ") + number(static_cast<long>(of)) +
                console.text(" documentos");
    // Nothing done would divide by zero, and everything done leaves no rest to announce.
    if (done > 0 && done < of) {
        const long elapsed = (console.now() - started).count();
        // The time per finished document is projected onto the rest, then rounded up to whole
        // seconds: 4 of 10 done after 2500 ms gives 2500 * 6 / 4 = 3750 ms, and (3750 + 999) /
        // 1000 = 4 s.
        const long left = (elapsed * static_cast<long>(of - done) / static_cast<long>(done) + 999) / 1000;
        line += console.text(", cerca de ") + number(left) + console.text(" s restantes");
    }
    console.set_colors(14, 1);
    console.move_cursor(progress_row, 5);
    // Padded and cut to 70 cells, so that a shorter line wipes the end of the longer one it
    // replaces.
    console.write_text(console.first_chars(line + console.blanks(70), 70));
    console.set_colors(15, 1);
}

Text reason(Console& console, PassedOver why) {
    switch (why) {
    case PassedOver::other_owner: return console.text("de outro dono");
    case PassedOver::not_regular: return console.text("não é um arquivo comum");
    case PassedOver::too_large: return console.text("grande demais para um documento");
    case PassedOver::damaged: return console.text("danificado, pelo cabeçalho");
    case PassedOver::unreadable: return console.text("não se pôde ler");
    }
    return {};
}

// The names of the documents with that outcome, one a line under a heading.
void list_outcome(Console& console, Pages& pages, const FolderDocuments& folder, const std::vector<std::size_t>& which,
                  const FindResult& result, FindOutcome outcome, const char* heading) {
    // The heading waits for the first match, so an outcome that no document had prints nothing at
    // all.
    bool first = true;
    for (std::size_t i = 0; i < which.size(); ++i) {
        if (result.outcomes[i] != outcome) continue;
        if (first) pages.line(console.text(heading), {});
        first = false;
        // Outcomes stand in the order of which, not of the folder, so the name is reached through
        // which[i].
        pages.line(console.text("  "), folder.names[which[i]]);
    }
}

struct Round {
    bool found = false;
    bool trouble = false;
    std::size_t sealed = 0, opened = 0;
    std::vector<std::size_t> not_opened;
};

Round search_round(Console& console, const Steps& step, const FolderDocuments& folder,
                   const std::vector<std::size_t>& which, const Text& text, bool first_round) {
    step(4);
    // Later rounds ask where the cursor already is, under the S/N question.
    if (first_round) console.move_cursor(7, 5);
    Secret password;
    password = read_password(console, console.text("Digite a senha: "));
    step(5);
    const Millis started = console.now();
    show_progress(console, started, 0, which.size());
    FindResult result = console.find_text(which, text, password, [&](std::size_t done, std::size_t of) {
        show_progress(console, started, done, of);
    });

    step(6);
    // The fresh frame wipes the prompt and the progress line; the listing starts at row 3, below
    // the title, with a new page count.
    draw_frame(console, Frame::start_frame);
    console.set_colors(15, 1);
    console.move_cursor(3, 1);
    Pages pages(console);
    // Here item.document is already an index into the folder's names and does not go through
    // which.
    for (const FoundItem& item : result.found)
        pages.line(folder.names[item.document] + " " + number(item.line) + ": ", item.text);

    step(7);
    Round round;
    std::size_t searched = 0;
    for (std::size_t i = 0; i < which.size(); ++i) {
        const FindOutcome outcome = result.outcomes[i];
        // Sealed and tried with this password: opened, or not.
        if (outcome == FindOutcome::searched || outcome == FindOutcome::not_opened) ++round.sealed;
        if (outcome == FindOutcome::searched) ++round.opened;
        if (outcome == FindOutcome::searched || outcome == FindOutcome::plain) ++searched;
        // Kept as folder indexes, not positions in this round, so that the list can serve as the
        // next round's which.
        if (outcome == FindOutcome::not_opened) round.not_opened.push_back(which[i]);
        if (outcome == FindOutcome::not_searched) round.trouble = true;
    }
    round.found = !result.found.empty();
    // The lines found come in the documents' order: each document among them counts once.
    std::size_t matched = 0;
    // Comparing neighbours is enough in that order: lines from documents 2, 2, 5 count at the
    // first and the third, which gives 2.
    for (std::size_t k = 0; k < result.found.size(); ++k)
        if (k == 0 || result.found[k].document != result.found[k - 1].document) ++matched;
    pages.line(number(static_cast<long>(searched)) + console.text(" documentos pesquisados, ") +
                   number(static_cast<long>(matched)) + console.text(" com o texto."),
               {});
    if (round.sealed > 0 && round.opened == 0) pages.line(console.text("Nenhum documento abriu com esta senha"), {});
    list_outcome(console, pages, folder, which, result, FindOutcome::not_opened, "Não abriram com esta senha:");
    list_outcome(console, pages, folder, which, result, FindOutcome::plain, "Não cifrados (pesquisados como estão):");
    list_outcome(console, pages, folder, which, result, FindOutcome::not_searched, "Não pesquisados (o D falhou ou o arquivo mudou):");
    // The folder is taken once for all rounds, so this list would only repeat itself after the
    // first.
    if (first_round && !folder.passed_over.empty()) {
        pages.line(console.text("Deixados de lado:"), {});
        for (const auto& [name, why] : folder.passed_over)
            pages.line(console.text("  ") + name + console.text(": "), reason(console, why));
    }
    return round;
}

// S or N, in capitals or small letters.
bool yes(Console& console) {
    for (;;) {
        // An empty key means that none is waiting, and only then does the loop block; any other
        // key is swallowed and the next one read.
        Text key = console.poll_key();
        if (key == "S" || key == "s") return true;
        if (key == "N" || key == "n") return false;
        if (key.empty()) console.wait_for_key();
    }
}

int find_text(Console& console) {
    const Steps step(console, routine_find_text);
    step(1);
    draw_frame(console, Frame::start_frame);
    console.set_colors(15, 1);
    Text text;
    // An empty text is asked for again. The 75 blanks clear columns 5 to 79 of the row before each
    // prompt.
    while (text.empty()) {
        step(2);
        console.move_cursor(5, 5);
        console.write_text(console.blanks(75));
        console.move_cursor(5, 5);
        text = console.read_line(console.text("Procurar: "), false);
    }
    step(3);
    const FolderDocuments folder = console.take_folder_documents();
    std::vector<std::size_t> which(folder.names.size());
    // The first round covers every document in the folder's list.
    for (std::size_t i = 0; i < which.size(); ++i) which[i] = i;

    bool found = false, trouble = false, any_opened = false, any_sealed = false, first_round = true;
    for (;;) {
        Round round = search_round(console, step, folder, which, text, first_round);
        found = found || round.found;
        trouble = trouble || round.trouble;
        any_opened = any_opened || round.opened > 0;
        any_sealed = any_sealed || round.sealed > 0;
        first_round = false;
        if (round.not_opened.empty()) break;
        step(8);
        console.write_line(Text{});
        console.write_text(console.text("Procurar com outra senha? (S/N) "));
        if (!yes(console)) break;
        console.write_line(Text{});
        // Documents already searched, plain ones included, drop out here, so their lines are not
        // listed a second time.
        which = round.not_opened;
    }
    step(9);
    console.write_line(Text{});
    console.write_text(console.text("Pressione uma tecla para terminar."));
    // Keys typed during the search are dropped first, or one of them would dismiss the results
    // unread. The poll after the wait takes the ending key out of the queue.
    console.drop_typed_ahead();
    console.wait_for_key();
    console.poll_key();
    // Trouble outranks a match: one document left unsearched gives find_trouble even when lines
    // were found, and so do sealed documents of which no password opened any. Documents passed
    // over do not count here.
    if (trouble || (any_sealed && !any_opened)) return find_trouble;
    return found ? find_found : find_nothing;
}

}  // namespace

int run_find(Console& console) {
    try {
        return find_text(console);
    } catch (const KeluError& error) {
        console.fatal_report(error);
    } catch (const std::exception& failure) {
        console.fatal_report(failure);
    }
    // Reached only after a report, since a search that runs to its end returns from inside the
    // try.
    return find_trouble;
}

}  // namespace kelu
