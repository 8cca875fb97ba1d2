#include "common/command.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/process_guard.h"
#include "common/atomic_file.h"
#include "common/input_file.h"
#include "common/key_derivation.h"
#include "common/password.h"
#include "common/terminal_password.h"

namespace kelu::cipher {

namespace {

constexpr int status_failed = 1;
constexpr int status_wrong_arguments = 2;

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

int failed(const Command& command, const char* message, const char* file = nullptr, const char* why = nullptr) {
    if (file != nullptr)
        std::fprintf(stderr, "%s: %s %s (%s)\n", command.name, message, file, why);
    else
        std::fprintf(stderr, "%s: %s\n", command.name, message);
    return status_failed;
}

const char* password_problem(PasswordStatus status) {
    switch (status) {
    case PasswordStatus::unreadable: return "não foi possível ler a senha";
    case PasswordStatus::too_long: return "senha longa demais";
    case PasswordStatus::no_form: return "a senha tem um caractere sem forma no código de página 437";
    case PasswordStatus::no_terminal: return "não há terminal para pedir a senha (veja --help)";
    case PasswordStatus::differ: return "as senhas diferem";
    case PasswordStatus::read: break;
    }
    return nullptr;
}

// The password argument, or nothing when it is to be typed on the terminal; then the two
// names.
int run(const Command& command, char* password_argument, const char* input_path, const char* output_path) {
    if (sodium_init() < 0) return failed(command, "a biblioteca libsodium não pôde iniciar");
    LockedBytes password(password_capacity);
    PasswordStatus status = password_argument != nullptr ? read_password(password_argument, password)
                                                         : ask_password(password, command.confirm);
    if (const char* problem = password_problem(status)) return failed(command, problem);

    InputFile input;
    switch (input.open(input_path)) {
    case InputOpened::opened: break;
    case InputOpened::not_regular: return failed(command, "não foi possível ler", input_path, "não é um arquivo comum");
    case InputOpened::failed: return failed(command, "não foi possível ler", input_path, reason(errno));
    }
    AtomicOutput output;
    if (!output.open(output_path)) return failed(command, "não foi possível gravar", output_path, reason(errno));
    Outcome outcome;
    try {
        outcome = command.work(input, output, password.view());
    } catch (const StreamFailed& failure) {
        if (failure.side == StreamFailed::Side::reading)
            return failed(command, "não foi possível ler", input_path, reason(failure.error));
        return failed(command, "não foi possível gravar", output_path, reason(failure.error));
    }
    if (outcome.failure != nullptr) return failed(command, outcome.failure);
    switch (output.commit()) {
    case Written::whole: break;
    case Written::not_written: return failed(command, "não foi possível gravar", output_path, reason(errno));
    case Written::folder_unsynced:
        return failed(command, "gravou, mas não pôde sincronizar a pasta de", output_path, reason(errno));
    }
    if (outcome.notice != nullptr) std::printf("%s: %s\n", command.name, outcome.notice);
    return outcome.status;
}

void print_usage(const Command& command) {
    const char* n = command.name;
    std::printf("Uso: %s SENHA ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s - ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s --password-stdin ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "     %s ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                "%s\n"
                "A senha vem do argumento SENHA, em UTF-8; com -, da entrada padrão até o fim,\n"
                "em bytes do código de página 437 (a forma que o KELU usa); com --password-stdin,\n"
                "da entrada padrão em UTF-8, sem a quebra de linha do fim; só com os dois\n"
                "arquivos, é pedida no terminal, sem eco%s. Uma letra que o código de página 437\n"
                "não tem vale pela forma mais próxima, como no KELU (ã vale a).\n"
                "%s\n",
                n, n, n, n, command.purpose, command.confirm ? ", duas vezes" : "", command.statuses);
}

}  // namespace

int run_command(const Command& command, int argc, char** argv) {
    // No core dump may carry the password or the plain text, and a file-size limit must
    // give a failed write, not a kill.
    guard_process();
    signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage(command);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "%s: são precisos dois ou três argumentos (veja %s --help)\n", command.name,
                     command.name);
        return status_wrong_arguments;
    }
    try {
        return argc == 4 ? run(command, argv[1], argv[2], argv[3]) : run(command, nullptr, argv[1], argv[2]);
    } catch (const KeyUnavailable&) {
        return failed(command, "memória insuficiente para derivar a chave");
    } catch (const std::bad_alloc&) {
        return failed(command, "memória insuficiente");
    }
}

}  // namespace kelu::cipher
