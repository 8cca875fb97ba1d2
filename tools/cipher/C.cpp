// C: seals a file under a password.
#include <cstdlib>

#include "common/command.h"
#include "common/kdf_settings.h"
#include "common/notice_form.h"
#include "common/sealing.h"

namespace {

using namespace kelu::cipher;

// A cost below the default is for tests only: it makes a document easier to attack.
#ifdef KELU_FAULT_HOOKS
constexpr bool cheaper_allowed = true;
#else
constexpr bool cheaper_allowed = false;
#endif

Outcome seal_file(ByteSource& input, ByteSink& output, ByteView password) {
    // A document D could not open goes back to disk exactly as it was, if what the
    // notice holds is a whole sealed file; anything else is sealed like any text.
    if (give_back_sealed(input, output)) return {};
    SealingCost cost = sealing_kdf(std::getenv("KELU_KDF_OPSLIMIT"), std::getenv("KELU_KDF_MEMLIMIT"),
                                   std::getenv("KELU_KDF_LANES"), cheaper_allowed);
    if (!cost.kdf) return {.failure = cost.refusal};
    input.seek(0);
    seal(input, output, password, *cost.kdf);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"C", "Cifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO.",
                        "Sai com 0 quando grava, 1 quando falha e 2 com argumentos errados.", true, seal_file},
                       argc, argv);
}
