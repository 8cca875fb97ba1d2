/*
 * Runs a command from its arguments to its exit status, leaving the real work to the function in
 * its Command. run_command guards the process, strips a leading option and picks one of two paths.
 * run_filter streams standard input to standard output and reports by status alone. run_by_hand
 * reads the password, opens the input, then the output, runs the work and commits the output only
 * when no failure came back. Both paths call sodium_init before they make the locked password
 * buffer. The exceptions they expect from the work end as exit statuses.
 */
#include "common/command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/os/process_guard.h"
#include "common/passwords/key_derivation.h"
#include "common/passwords/password.h"
#include "common/passwords/terminal_password.h"
#include "common/streams/atomic_file.h"
#include "common/streams/descriptor_source.h"
#include "common/streams/input_file.h"
#include "console/system/files/unique_fd.h"

namespace kelu::cipher {

namespace {

// The default covers every errno not listed, so the result is never null and can go straight to a
// %s.
const char* reason(int error) {
    switch (error) {
    case ENOENT: return "não existe";
    case ENOTDIR: return "caminho inválido";
    case EACCES:
    case EPERM: return "acesso negado";
    case EISDIR: return "é uma pasta";
    case EROFS: return "disco só de leitura";
    case ENOSPC:
    case EDQUOT: return "disco cheio";
    case EFBIG: return "arquivo maior que o limite permitido";
    case ENAMETOOLONG: return "nome longo demais";
    case ENOMEM: return "memória insuficiente";
    case EIO: return "erro de leitura ou gravação no disco";
    default: return "erro do sistema";
    }
}

// Returns status_failed so that a caller can report and end in one statement. When file is given,
// why must be given too, as both are printed.
int failed(const Command& command, const char* message, const char* file = nullptr, const char* why = nullptr) {
    if (file != nullptr)
        std::fprintf(stderr, "%s: %s %s (%s)\n", command.name, message, file, why);
    else
        std::fprintf(stderr, "%s: %s\n", command.name, message);
    return status_failed;
}

// Null means that the password was read, so callers test the pointer itself: any text is the
// message to fail with.
const char* password_problem(PasswordStatus status) {
    switch (status) {
    case PasswordStatus::unreadable: return "não foi possível ler a senha";
    case PasswordStatus::too_long: return "senha longa demais";
    case PasswordStatus::no_form: return "a senha tem um caractere sem forma no código de página 437";
    case PasswordStatus::invisible:
        return "a senha tem um caractere que não se vê (como U+200B, ou um acento sem letra que o leve)";
    case PasswordStatus::no_terminal: return "não há terminal para pedir a senha (veja --help)";
    case PasswordStatus::differ: return "as senhas diferem";
    case PasswordStatus::read: break;
    }
    return nullptr;
}

// A descriptor named in the arguments: a decimal number past standard error's.
std::optional<int> descriptor_number(const char* text) {
    long number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The bound is checked before multiplying. With a 32-bit int, number may be 214748364 here
        // and one more digit gives at most 2147483649, which a 64-bit long holds; that small
        // excess over INT_MAX is caught after the loop. Signs and spaces are refused, but leading
        // zeros are not: 007 gives 7.
        if (*c < '0' || *c > '9' || number > INT_MAX / 10) return std::nullopt;
        number = number * 10 + (*c - '0');
    }
    // 0 to 2 are refused because the filter form needs the standard descriptors for itself: 3 is
    // the lowest taken.
    if (*text == '\0' || number <= standard_error || number > INT_MAX) return std::nullopt;
    return static_cast<int>(number);
}

// The filter form: silent, the outcome in the status alone.
int run_filter(const Command& command, const char* descriptor, const Options& options) {
    const std::optional<int> fd = descriptor_number(descriptor);
    if (!fd) return status_wrong_arguments;
    try {
        // libsodium must be initialized before its other functions are used. A second call returns
        // 1, which is no error, hence the test for a negative result.
        if (sodium_init() < 0) return status_failed;
        LockedBytes password(password_capacity);
        const PasswordStatus status = read_descriptor(*fd, password);
        // Closed before the work starts, so that the password's descriptor is not held open while
        // a long document streams.
        UniqueFd{*fd}.reset();
        if (status != PasswordStatus::read) return status_failed;
        DescriptorSource input(standard_input, command.gives_input_back);
        DescriptorSink output(standard_output);
        Outcome outcome = command.work(input, output, password.view(), options);
        // A failure text outranks the status, which may still be status_done, as when C refuses
        // the cost. The text and any notice are dropped, since this form is silent.
        return outcome.failure.empty() ? outcome.status : status_failed;
    } catch (const StreamFailed&) {
        return status_failed;
    } catch (const KeyUnavailable&) {
        return status_failed;
    } catch (const std::bad_alloc&) {
        return status_failed;
    }
}

// The password form ("-", "--password-stdin"), or nothing when it is to be typed on the
// terminal; then the two names.
int run_by_hand(const Command& command, const char* form, const char* input_path, const char* output_path,
                const Options& options) {
    if (sodium_init() < 0) return failed(command, "a biblioteca libsodium não pôde iniciar");
    LockedBytes password(password_capacity);
    if (form != nullptr && std::strcmp(form, password_standard_input) == 0) {
        // Code page 437 bytes, as kelu stores them: taken exactly, the empty password too.
        if (const char* problem = password_problem(read_descriptor(standard_input, password)))
            return failed(command, problem);
    } else {
        // run_command lets only two forms through, so one that is not "-" is --password-stdin, and
        // null means the terminal.
        PasswordStatus status =
            form != nullptr ? read_standard_input(password) : ask_password(password, command.confirm);
        if (const char* problem = password_problem(status)) return failed(command, problem);
        if (command.refuses_typed_empty && password.size() == 0)
            return failed(command, "a senha está vazia; sem senha não se cifra (só - a aceita, a forma do KELU)");
    }

    // Opened before the output, so that an unreadable input fails before anything is created in
    // the target's folder.
    InputFile input;
    switch (input.open(input_path)) {
    case InputOpened::opened: break;
    case InputOpened::not_regular: return failed(command, "não foi possível ler", input_path, "não é um arquivo comum");
    case InputOpened::failed: return failed(command, "não foi possível ler", input_path, reason(errno));
    }
    AtomicOutput output;
    // Until commit, a return or an exception leaves the target's name untouched, and the
    // destructor of output clears away a named temporary file.
    if (!output.open(output_path)) return failed(command, "não foi possível gravar", output_path, reason(errno));
    Outcome outcome;
    try {
        outcome = command.work(input, output, password.view(), options);
    } catch (const StreamFailed& failure) {
        // The side tells which of the two paths to name. KeyUnavailable and bad_alloc are not
        // caught here: they go up to run_command, and output and password are destroyed on the
        // way.
        if (failure.side == StreamFailed::Side::reading)
            return failed(command, "não foi possível ler", input_path, reason(failure.error));
        return failed(command, "não foi possível gravar", output_path, reason(failure.error));
    }
    // Must stand before commit, which would give the output the target's name and replace an
    // existing file.
    if (!outcome.failure.empty()) return failed(command, outcome.failure.c_str());
    switch (output.commit()) {
    case Written::whole: break;
    case Written::not_written: return failed(command, "não foi possível gravar", output_path, reason(errno));
    case Written::folder_unsynced:
        return failed(command, "gravou, mas não pôde sincronizar a pasta de", output_path, reason(errno));
    }
    // Said only after commit, so that it never describes an output that was not written. The
    // status goes back as the work gave it: D with a wrong password ends with
    // status_not_deciphered, not status_failed.
    if (outcome.notice != nullptr) std::fprintf(stderr, "%s: %s: %s\n", command.name, input_path, outcome.notice);
    return outcome.status;
}

void print_usage(const Command& command) {
    const char* n = command.name;
    // The arguments follow the order of the conversions: four names, the purpose, the confirm
    // words, the name again, the status number, the password note, the option's lines and the
    // statuses. A conversion added to the text needs its argument at the same place. A command
    // with both options would show only the code page lines.
    std::printf("Uso: %s ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s - ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s --password-stdin ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s --password-fd N\n"
                "%s\n"
                "Só com os dois arquivos, a senha é pedida no terminal, sem eco%s.\n"
                "Com -, vem da entrada padrão até o fim, em bytes do código de página 437 (como\n"
                "o KELU guarda o texto); com --password-stdin, da entrada padrão em UTF-8, sem a\n"
                "quebra de linha do fim. A senha nunca vai como argumento: outros usuários a\n"
                "veriam na lista de processos, e o histórico do shell a guardaria; %s SENHA ...\n"
                "sai com %d.\n"
                "Digitada em UTF-8, a senha tem as letras compostas (forma normal C) e cada\n"
                "caractere vale pela forma mais próxima no código de página 437, como no KELU\n"
                "(ã vale a); um caractere que não se vê (U+200B, um acento sem letra) é recusado.\n"
                "%s"
                "Com --password-fd N (a forma em que o KELU o executa), a senha são os bytes do\n"
                "descritor N até o fim, a entrada padrão é o arquivo lido e a saída padrão o\n"
                "criado, e nada é escrito no terminal.\n"
                "%s%s\n",
                n, n, n, n, command.purpose, command.confirm ? ", duas vezes" : "", n,
                static_cast<int>(status_wrong_arguments), command.typed_password_note,
                command.takes_code_page
                    ? "Com --code-page 860 antes dos outros argumentos, o texto está no código de\n"
                      "página 860 e o cifrado o registra; sem ela, no 437.\n"
                    : command.takes_utf8
                    ? "Com --utf-8 antes dos outros argumentos, o texto decifrado sai em UTF-8, do\n"
                      "código de página que o documento registra, para ler com outras ferramentas.\n"
                    : "",
                command.statuses.c_str());
}

}  // namespace

// For example, status_failed with " quando falha e " gives "1 quando falha e ": the caller's words
// bring their own leading space.
std::string status_words(CipherStatus status, const char* words) { return std::to_string(status) + words; }

int run_command(const Command& command, int argc, char** argv) {
    // No core dump may carry the password or the plain text, and a file-size limit or a
    // reader that goes away must give a failed write, not a kill.
    guard_process();
    writes_fail_instead_of_signals();
    // Taken only as the sole argument and before the options: D --utf-8 --help loses its first
    // word, is left with argc 2 and gets the message on the number of arguments.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage(command);
        return 0;
    }
    Options options;
    if (command.takes_utf8 && argc >= 2 && std::strcmp(argv[1], utf8_option) == 0) {
        options.utf8 = true;
        // The program name moves over the option: D --utf-8 a b goes from argc 4 to 3 with a at
        // argv[1], so the tests below need not know of options.
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (command.takes_code_page && argc >= 2 && std::strcmp(argv[1], code_page_option) == 0) {
        // argc is tested before argv[2] is read, and a missing or empty value is refused like an
        // unknown page.
        std::optional<CodePage> page = argc >= 3 && *argv[2] != '\0' ? code_page_named(argv[2]) : std::nullopt;
        if (!page) {
            std::fprintf(stderr, "%s: %s é 437 ou 860 (veja %s --help)\n", command.name, code_page_option,
                         command.name);
            return status_wrong_arguments;
        }
        options.code_page = *page;
        // The rest of the arguments as if the option were not there.
        argv[2] = argv[0];
        // C --code-page 860 a b goes from argc 5 to 3, with a at argv[1].
        argv += 2;
        argc -= 2;
    }
    // Must come before the by-hand forms: --password-fd 3 also has argc 3 and would be taken for
    // two file names.
    if (argc == 3 && std::strcmp(argv[1], password_fd_option) == 0) return run_filter(command, argv[2], options);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "%s: são precisos dois ou três argumentos (veja %s --help)\n", command.name,
                     command.name);
        return status_wrong_arguments;
    }
    // With three arguments the first must be one of the two known forms. Anything else is treated
    // as a password, so the message does not repeat it.
    if (argc == 4 && std::strcmp(argv[1], password_standard_input) != 0 &&
        std::strcmp(argv[1], password_stdin_option) != 0) {
        // Too late to hide it from the process list or the shell's history; at least
        // it goes from this process's memory.
        sodium_memzero(argv[1], std::strlen(argv[1]));
        std::fprintf(stderr,
                     "%s: a senha não vai como argumento, onde outros usuários a veem e o histórico a guarda; "
                     "digite-a no terminal (só os dois arquivos), ou use - ou --password-stdin (veja %s --help)\n",
                     command.name, command.name);
        return status_wrong_arguments;
    }
    try {
        // With argc 3 there is no form word, and null makes run_by_hand ask on the terminal.
        return argc == 4 ? run_by_hand(command, argv[1], argv[2], argv[3], options)
                         : run_by_hand(command, nullptr, argv[1], argv[2], options);
    } catch (const KeyUnavailable&) {
        return failed(command, "memória insuficiente para derivar a chave");
    } catch (const std::bad_alloc&) {
        return failed(command, "memória insuficiente");
    }
}

}  // namespace kelu::cipher
