// C: seals a file under a password.
#include <cstdlib>

#include "common/command.h"
#include "common/kdf_settings.h"
#include "common/notice_form.h"
#include "common/sealing.h"

namespace {

using namespace kelu::cipher;

Outcome seal_file(Bytes& input, ByteView password) {
    // A document D could not open goes back to disk exactly as it was.
    if (auto sealed = sealed_in_notice_form(input)) return {.output = Bytes(sealed->begin(), sealed->end())};
    auto kdf = sealing_kdf(std::getenv("KELU_KDF_OPSLIMIT"), std::getenv("KELU_KDF_MEMLIMIT"));
    if (!kdf) return {.failure = "valor inválido em KELU_KDF_OPSLIMIT ou KELU_KDF_MEMLIMIT"};
    return {.output = seal(input, password, *kdf)};
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"C", "Cifra ARQUIVO_LIDO com a SENHA e grava o resultado em ARQUIVO_CRIADO.", seal_file},
                       argc, argv);
}
