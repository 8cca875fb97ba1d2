#include "common/command.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/atomic_file.h"
#include "common/input_file.h"
#include "common/password.h"
#include "common/sealing.h"

namespace kelu::cipher {

namespace {

constexpr int status_failed = 1;
constexpr int status_wrong_arguments = 2;

// No core dump may carry the password or the plain text.
void guard_process() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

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
    case ENAMETOOLONG: return "nome longo demais";
    case ENOMEM: return "memória insuficiente";
    case EIO: return "erro de leitura ou gravação no disco";
    default: return "erro do sistema";
    }
}

int failed(const Command& command, const char* message, const char* file = nullptr, int error = 0) {
    if (file != nullptr)
        std::fprintf(stderr, "%s: %s %s (%s)\n", command.name, message, file, reason(error));
    else
        std::fprintf(stderr, "%s: %s\n", command.name, message);
    return status_failed;
}

const char* password_problem(PasswordStatus status) {
    switch (status) {
    case PasswordStatus::unreadable: return "não foi possível ler a senha";
    case PasswordStatus::too_long: return "senha longa demais";
    case PasswordStatus::not_cp437: return "a senha tem um caractere fora do código de página 437";
    case PasswordStatus::read: break;
    }
    return nullptr;
}

int run(const Command& command, char** argv) {
    if (sodium_init() < 0) return failed(command, "a biblioteca libsodium não pôde iniciar");
    LockedBytes password(password_capacity);
    if (const char* problem = password_problem(read_password(argv[1], password)))
        return failed(command, problem);

    Bytes input;
    if (!read_whole_file(argv[2], input)) return failed(command, "não foi possível ler", argv[2], errno);
    Outcome outcome = command.work(input, password.view());
    if (outcome.failure != nullptr) return failed(command, outcome.failure);
    if (!write_atomically(argv[3], outcome.output))
        return failed(command, "não foi possível gravar", argv[3], errno);
    if (outcome.notice != nullptr) std::printf("%s: %s\n", command.name, outcome.notice);
    return 0;
}

}  // namespace

int run_command(const Command& command, int argc, char** argv) {
    guard_process();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Uso: %s SENHA ARQUIVO_LIDO ARQUIVO_CRIADO\n%s\n"
                    "Com SENHA igual a -, a senha é lida da entrada padrão até o fim.\n",
                    command.name, command.purpose);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "%s: são precisos três argumentos (veja %s --help)\n", command.name,
                     command.name);
        return status_wrong_arguments;
    }
    try {
        return run(command, argv);
    } catch (const KeyUnavailable&) {
        return failed(command, "memória insuficiente para derivar a chave");
    } catch (const std::bad_alloc&) {
        return failed(command, "memória insuficiente");
    }
}

}  // namespace kelu::cipher
