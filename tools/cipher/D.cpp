// D: opens a file sealed by C.
#include "base/sealed_form.h"
#include "common/command.h"
#include "common/memory_stream.h"
#include "common/opening.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

// The deciphered text in UTF-8, from the code page its header records; byte by byte, so
// that CR LF and the quotes stay where they are.
void write_utf8(ByteSink& output, std::string_view plain, CodePage code_page) {
    LockedString piece;
    // Converts 4096 input bytes at a time, so piece stays small however long the text is. Cutting
    // anywhere is harmless because each input byte is a whole character in these code pages.
    for (std::size_t at = 0; at < plain.size(); at += 4096) {
        piece.clear();
        for (char c : plain.substr(at, 4096)) {
            // char may be signed, and 0x87 would then be -121 and pass the test below as ASCII. As
            // an unsigned 135 it goes on to be looked up and becomes ç, two bytes in UTF-8.
            auto byte = static_cast<std::uint8_t>(c);
            // Bytes below 128 skip the glyph lookup, since code page 437 has pictures for control
            // codes and would turn a carriage return into a note sign.
            if (byte < 128) {
                piece += c;
                continue;
            }
            std::string glyph;
            append_utf8(glyph, glyph_of(code_page, byte));
            piece += glyph;
        }
        output.write(bytes_of(piece));
    }
    wipe_memory(piece.data(), piece.size());
}

// With the UTF-8 option the result is held in memory first, because only the status returned by
// open_file tells whether it is deciphered text to convert. Without the option it goes straight to
// the output.
Outcome open_input(ByteSource& input, ByteSink& output, const Passwords& passwords, const Options& options) {
    const LockedPtr<LockedString> file = read_whole(input);
    MemorySink held;
    const Opening opening =
        open_file(bytes_of(*file), passwords.password, passwords.earlier, options.utf8 ? held : output);
    if (options.utf8) {
        // Only deciphered text is converted. A warning with the sealed file, or a copy of an
        // unsealed one, must go out byte for byte, as conversion would alter bytes from 128 up. If
        // no code page is recorded, 437 is used.
        if (opening.status == status_deciphered)
            write_utf8(output, chars(held.bytes()),
                       recorded_code_page(std::string_view(*file)).value_or(CodePage::cp437));
        else
            output.write(held.bytes());
    }
    // The output is already written by now; this only picks the status and the message. A
    // deciphered file takes the default branch and has no message.
    switch (opening.status) {
    case status_not_deciphered:
        return {opening.status, {},
                opening.password_may_be_wrong
                    ? "senha errada ou arquivo danificado: não foi decifrado e fica sem mudança"
                    : "arquivo danificado: não foi decifrado e fica sem mudança"};
    case status_not_sealed: return {opening.status, {}, "não estava cifrado: a saída é uma cópia sem mudança"};
    default: return {opening.status};
    }
}

}  // namespace

// The statuses open_input returns are how a caller tells the outcomes apart, so they must agree
// with the numbers in this help text.
int main(int argc, char** argv) {
    return run_command({"D",
                        "Decifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO. Um\n"
                        "arquivo que não está cifrado (até o primeiro Ctrl-Z, nenhum byte abaixo de 32\n"
                        "além de CR, LF e Tab, e sem começar com KELU) passa sem mudança; outro que não\n"
                        "seja um arquivo cifrado inteiro está danificado. Com senha errada ou arquivo\n"
                        "danificado, grava um aviso seguido do arquivo cifrado sem mudança; ARQUIVO_LIDO\n"
                        "nunca muda.",
                        "Sai com 0 quando grava o arquivo decifrado, 3 quando grava o aviso por não poder\n"
                        "decifrar (diz por quê na saída de erros: senha errada ou arquivo danificado),\n"
                        "4 quando o arquivo não estava cifrado e passa sem mudança, 1 quando falha e 2\n"
                        "com argumentos errados. Pela --password-fd, só o status diz o resultado.",
                        false, false,
                        "Um documento que não abre com a senha composta é tentado uma vez com a forma\n"
                        "que as versões anteriores faziam da mesma digitação, para que os antigos abram.\n",
                        true, open_input, false, true},
                       argc, argv);
}
