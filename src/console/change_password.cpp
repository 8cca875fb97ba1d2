/*
 * Changes one document's password from the terminal and turns each outcome into an exit status.
 * The terminal is opened and the signal handlers installed first, and only then is the name
 * resolved and the change begun. What the change finds decides the prompts: a sealed document
 * needs its old password, a plain one only the new. Refusals and failures arrive as exceptions and
 * end as one line on standard error with a status.
 */
#include "console/change_password.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "console/disk/disk_names.h"
#include "console/disk/errno_errors.h"
#include "console/model/document_file.h"
#include "console/model/error.h"
#include "console/password_line.h"
#include "console/run/command_search.h"
#include "console/sealing/password_change.h"
#include "console/system/processes/program_search.h"
#include "console/system/signals/run_signals.h"
#include "console/system/signals/signal_handlers.h"
#include "console/system/terminal/echo_off.h"
#include "console/system/terminal/terminal_line.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

namespace {

// A refusal on standard error, one line with the name as it was given (control
// characters as "?").
int refuse(int status, const std::string& name, const char* before, const char* after) {
    std::string shown;
    for (char c : name) shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    std::fprintf(stderr, "kelu: %s%s%s\n", before, shown.c_str(), after);
    return status;
}

// Two refusals share the status change_name_held: another run writing the document, and lines of
// an unsealed new one waiting. Their messages tell them apart.
int refused(ChangeRefusal why, const std::string& name) {
    switch (why) {
    case ChangeRefusal::no_document:
        return refuse(change_no_document, name, "não há documento ", " nesta pasta.");
    case ChangeRefusal::not_writable:
        return refuse(change_not_writable, name, "a pasta do documento ",
                      " não pode ser escrita; a senha não mudou.");
    case ChangeRefusal::another_run_writes:
        return refuse(change_name_held, name, "outra execução do KELU escreve o documento ",
                      "; a senha não mudou.");
    case ChangeRefusal::lines_waiting:
        return refuse(change_name_held, name, "há linhas de um documento novo ",
                      " que não foi cifrado; o próximo N com este nome as retoma. A senha não mudou.");
    }
    // Reached only by a value that is none of the cases above.
    return change_failed;
}

// The new password, asked twice until the two agree.
bool new_password(PasswordLine& line, Secret& password) {
    // Each round asks for both entries again, so a slip in the first can be mended too. The loop
    // ends when the two agree or when a read fails.
    for (;;) {
        if (!line.read("Digite a nova senha: ", password)) return false;
        Secret confirmation;
        if (!line.read("Confirme a nova senha: ", confirmation)) return false;
        if (confirmation == password) return true;
        line.bell();
        line.say("As senhas diferem; digite de novo.");
    }
}

int change_on(int tty, const std::string& name, const Settings& settings) {
    const CodePage code_page = code_page_named(settings.code_page).value_or(CodePage::cp437);
    // There is no screen to refresh here, so the wait only blocks on the descriptor, without a
    // deadline; the second function tells when the run is to end.
    const RunWaits waits{[](int watch_fd) { wait_readable(watch_fd, std::nullopt); },
                         [] { return run_signals::run_ending(); }};
    const SealingSettings sealing{
        CommandSettings{settings.comspec, settings.cipher_dir, search_path(settings.path), settings.environment},
        code_page};
    // The name is converted to code page 437 whatever code page the run uses for its texts, while
    // the prompts below follow the run's code page. A name that cannot be converted ends with the
    // same status as a missing document.
    const std::optional<Text> typed = nearest_text_in(CodePage::cp437, name);
    if (!typed) return refuse(change_no_document, name, "nome de documento inválido: '", "'.");
    std::optional<ResolvedName> resolved;
    try {
        // Wildcards are refused because the change works on exactly one document.
        resolved = resolve_typed_name(document_file(*typed), Wildcards::refused);
    } catch (const KeluError& error) {
        return refuse(change_no_document, name, "nome de documento inválido: '", "'.");
    }
    try {
        // Built before the first prompt, since found_plain decides whether the old password is
        // asked at all.
        PasswordChange change(*resolved, sealing, waits);
        PasswordLine line(tty, code_page);
        // For a plain document old_password is passed on as it was created, with nothing read into
        // it.
        Secret old_password, password;
        if (change.found_plain()) {
            line.say("O documento não está cifrado: será cifrado com a nova senha.");
        } else if (!line.read("Digite a senha atual: ", old_password)) {
            // A read that gives no password is treated as a break, so it ends in the KeluError
            // handler below with the interruption message and change_failed.
            throw KeluError::break_request();
        }
        if (!new_password(line, password)) throw KeluError::break_request();
        if (change.change(old_password, password) == PasswordChange::Outcome::not_deciphered) {
            std::fputs("kelu: senha errada ou documento danificado; o documento não mudou.\n", stderr);
            return change_not_deciphered;
        }
        line.say("Senha trocada. A senha antiga não abre mais este arquivo, mas ainda abre");
        line.say("as cópias feitas antes dela (cópias de segurança, sincronizadas, outros");
        line.say("nomes do mesmo arquivo).");
        return change_done;
    } catch (const ChangeRefused& refusal) {
        return refused(refusal.why, name);
    } catch (const KeluError& error) {
        if (error.is_break()) std::fputs("kelu: interrompido; o documento não mudou.\n", stderr);
        else std::fprintf(stderr, "kelu: %s; o documento não mudou.\n", error_text(error.number()));
        return change_failed;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kelu: %s; o documento não mudou.\n", error_text(static_cast<int>(exception_error(failure))));
        return change_failed;
    }
}

}  // namespace

int change_password(const std::string& name, const Settings& settings) {
    const UniqueFd tty = open_controlling_terminal();
    if (!tty || !is_terminal(tty.get())) {
        std::fputs("kelu: --change-password pede um terminal para as senhas.\n", stderr);
        return change_failed;
    }
    if (!signal_handlers::install()) {
        std::fputs("kelu: não foi possível preparar os sinais.\n", stderr);
        return change_failed;
    }
    // A crash while a password is typed puts the terminal's modes back.
    if (const std::optional<termios> modes = terminal_modes(tty.get()))
        signal_handlers::set_crash_restore(tty.get(), *modes, "");
    // Failures of the change are caught inside change_on and come back as a status, so the
    // handlers are removed after them too.
    const int status = change_on(tty.get(), name, settings);
    signal_handlers::uninstall();
    return status;
}

}  // namespace kelu
