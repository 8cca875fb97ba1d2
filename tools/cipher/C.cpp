// C: seals a text under a password.
#include <string_view>

#include "base/sealed/key_costs.h"
#include "common/command.h"
#include "common/sealing.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

Outcome seal_input(RereadableSource& input, ByteSink& output, ByteView password, const Options& options) {
    SealingCost cost = sealing_cost(kdf_settings_from_environment(), "C");
    if (!cost.cost) return {.failure = cost.refusal};
    seal(input, output, password, *cost.cost, options.code_page);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"C", "Cifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO.",
                        "Sai com 0 quando grava, 1 quando falha e 2 com argumentos errados.", true, true,
                        "A senha vazia é recusada no terminal e com --password-stdin; só - e\n"
                        "--password-fd a aceitam.\n", false,
                        seal_input, true},
                       argc, argv);
}
