// C: seals a text under a password.
#include <string>
#include <string_view>

#include "base/sealed/key_costs.h"
#include "common/command.h"
#include "common/sealing.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

// A refused cost returns before seal has written anything, and its failure text makes the command
// end with status_failed whatever the status field holds. Otherwise the default Outcome stands for
// status_done with nothing to say.
Outcome seal_input(RereadableSource& input, ByteSink& output, ByteView password, const Options& options) {
    SealingCost cost = sealing_cost(kdf_settings_from_environment(), "C");
    if (!cost.cost) return {.failure = cost.refusal};
    seal(input, output, password, *cost.cost, options.code_page);
    return {};
}

constexpr char purpose[] = "Cifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO.";

std::string statuses() {
    return "Sai com " + status_words(status_done, " quando grava, ") + status_words(status_failed, " quando falha e ") +
           status_words(status_wrong_arguments, " com argumentos errados.");
}

constexpr char typed_password_note[] =
    "A senha vazia é recusada no terminal e com --password-stdin; só - e\n"
    "--password-fd a aceitam.\n";

}  // namespace

int main(int argc, char** argv) {
    // The password is asked twice because a slip in typing it would leave a file that the intended
    // password cannot open. gives_input_back stays off, since sealing never hands its input back.
    return run_command({.name = "C",
                        .purpose = purpose,
                        .statuses = statuses(),
                        .work = seal_input,
                        .confirm = true,
                        .refuses_typed_empty = true,
                        .typed_password_note = typed_password_note,
                        .takes_code_page = true},
                       argc, argv);
}
