/*
 * Builds the whole help text in Portuguese as a single string and returns it by value: the usage
 * lines, the keys of the main screen, the options with their exit statuses, and the environment
 * variables. Nearly all of it is fixed text in raw literals; only the statuses of the password
 * change and of the search are worked in, from the same names their headers give. It keeps no
 * state, reads no setting and writes nothing, so it can be called before any console exists.
 */
#include "usage.h"

#include "console/change_password.h"
#include "finding/find_text.h"

namespace kelu {

namespace {

// Turns a status into text so that + joins strings throughout. With a bare int, the first join in
// usage_text would be pointer arithmetic, moving the start of the literal instead of adding a
// digit, and the later ones would not compile.
std::string number(int status) { return std::to_string(status); }

}  // namespace

// Every setting the program reads has its lines here, each line within 80 columns; an
// exit status is written from its name.
std::string usage_text() {
    // Line breaks and leading spaces inside a raw literal are printed as they stand, so the
    // indentation is part of the output. A closing parenthesis directly before a double quote ends
    // the literal, so the text itself must not contain that pair. Width counts on the joined line,
    // not the source line: the one with "Saída:" is 79 columns with two one-digit statuses and
    // would be 81 with two-digit ones. Each number stands before its meaning, so the two move
    // together. Defaults and ranges, such as 512 MiB or 1 to 64, are typed by hand and do not
    // follow a change in the code.
    return R"(Uso: kelu [--help | --version]
     kelu --change-password NOME
     kelu --find

O KELU escreve documentos curtos e particulares, mostra-os página por página e
os imprime. Cada documento é o arquivo NOME.dir da pasta atual, cifrado no disco
sob uma senha digitada a cada vez. Sem argumentos o KELU abre a sua tela, que
pede um terminal de pelo menos 80 x 25.

Teclas da tela principal (maiúsculas ou minúsculas):
  N        Novo: escreve um documento novo; uma linha só com *PH* o termina
  A        Abrir: pede o nome e a senha e mostra o documento; DIR lista
  ? ou /   Ajuda: mostra o texto de ajuda
  R        Sair
  Ctrl+C   encerra o KELU a qualquer momento
Depois da última página, I imprime (A confirma, B cancela) e R retorna.

Opções:
  --help     mostra este texto
  --version  mostra a versão
  --change-password NOME
             troca a senha do documento NOME.dir da pasta atual, sem a tela:
             pede a senha atual, a nova e a nova outra vez, só no terminal.
             O texto só fica na memória; o arquivo antigo fica até o novo estar
             inteiro. Saída: )" + number(change_done) + " trocada, " + number(change_not_deciphered) +
           R"( senha errada ou documento danificado,
             )" + number(change_no_document) + R"( nome inválido ou sem documento, )" + number(change_name_held) +
           R"( outra execução escreve o
             documento (ou há linhas de um N interrompido), )" + number(change_not_writable) + R"( pasta sem escrita,
             )" + number(change_failed) + R"( outra falha; em nenhuma delas o documento muda.
             A senha antiga não abre mais este arquivo, mas ainda abre toda
             cópia feita antes (cópia de segurança, sincronizada, outro nome do
             mesmo arquivo). Uma senha que foi vista pode já ter servido para
             ler o texto: trocá-la não desfaz isso.
  --find     procura um texto nos documentos da pasta atual (só nela): a tela
             pede o texto em "Procurar:" e a senha, e mostra as linhas achadas.
             É texto simples, não um padrão. O texto é pedido na tela, nunca
             como argumento, que ficaria no histórico do shell e em /proc.
             Sai com )" + number(find_found) + " se achou, " + number(find_nothing) + " se não achou e " +
           number(find_trouble) + R"( em qualquer outro caso
             (nenhum documento abriu com a senha, Ctrl+C, um erro).

Variáveis de ambiente:
  KELU_PRINTER       a impressora, numa destas formas:
                       um arquivo, como ~/impressos.txt (o texto vai ao seu fim)
                       um aparelho, como /dev/usb/lp0 ou /dev/lp0
                       |comando, como '|lp' ou '|lpr -P casa' (/bin/sh -c), que
                       recebe cada documento impresso como um trabalho
                     Sem ela: o primeiro que houver de lp, lpr (no PATH),
                     /dev/usb/lp0 e /dev/lp0; sem nenhum, Device unavailable.
  KELU_PRINTER_FORM  utf-8 ou 437: o código dos bytes impressos. Sem ela, um
                     arquivo ou comando recebe UTF-8 e um aparelho os bytes do
                     código de página (437, ou 860 com KELU_CODE_PAGE=860).
  KELU_CODE_PAGE     437 (padrão) ou 860, o código de página português, que tem
                     ã, õ, Ã, Õ, Á, Â, Ê, Í, Ó, Ô, Ú e À. Cada documento guarda
                     o seu; um do outro código mostra as letras sem o acento que
                     falta (não vira nao). As senhas ficam no 437 com os dois.
  KELU_STRING_SPACE  bytes para todos os textos de uma execução (padrão 16 MiB)
  KELU_KDF_OPSLIMIT  passagens do Argon2id ao cifrar (padrão 3)
  KELU_KDF_MEMLIMIT  memória do Argon2id ao cifrar, em bytes (padrão 512 MiB);
                     abaixo do padrão estas duas só valem numa versão de teste
  KELU_KDF_LANES     faixas do Argon2id ao cifrar, de 1 a 64 (padrão 4)
  KELU_CIPHER_DIR    pasta onde C e D são procurados antes dos instalados
  COMSPEC            o interpretador dos scripts de listagem (padrão /bin/sh)
  LC_ALL, LC_CTYPE, LANG
                     o locale do terminal: acentos e linhas de moldura pedem
                     um locale UTF-8, como LANG=C.UTF-8; sem ele o KELU mostra
                     as letras sem acento e as linhas como - = | +. Os
                     documentos ficam iguais.

O texto impresso não é cifrado: num arquivo ou na fila de impressão qualquer
um o lê.

Manual: man kelu (o arquivo share/man/man1/kelu.1.gz ao lado de bin/kelu; numa
instalação em ~/.local, com ~/.local/bin no PATH).
)";
}

}  // namespace kelu
