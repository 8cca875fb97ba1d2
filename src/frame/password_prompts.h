// The password prompts of the commands: only what is typed once a prompt shows counts,
// and a password that will seal a document is asked a second time.
#pragma once

#include <cstdint>

#include "base/secrets/secret.h"
#include "console/console.h"
#include "frame/steps.h"

namespace kelu {

// Writes the prompt, drops every key typed before it showed (and the rest of a paste
// under way), and takes the password without showing it.
Text read_password(Console& console, const Text& prompt);

// Where the prompts of a confirmation stand, and the numbers of its steps.
struct Confirmation {
    int password_row;  // "Digite a senha: "
    int confirm_row;   // "Confirme a senha: "
    int message_row;   // "As senhas diferem; digite de novo."
    std::uint16_t password_step, confirm_step, compare_step, differ_step, clear_step, done_step;
};

// Asks "Confirme a senha: " until it is the password. Each time they differ: the bell,
// the message, both prompt rows cleared and the password asked again. Then the message
// row is cleared and the cursor stands at its start.
void confirm_password(Console& console, const Steps& step, const Confirmation& at, Secret& password);

}  // namespace kelu
