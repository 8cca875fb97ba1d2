// The listing menu: runs list.bat (this folder) or list2.bat (the whole disk) until
// the user picks "3", which goes back to the main screen.
#include "listing/listing_menu.h"

#include "base/text/cp437.h"
#include "frame/steps.h"

namespace kelu {

void listing_menu(Console& console, ProgramState&) {
    const Steps step(console, routine_listing_menu);

    for (;;) {
        // The clear takes the colours of the moment: blue on entry, green after a choice.
        step(1);
        console.clear_screen();
        step(2);
        console.set_colors(15, 0);
        step(3);
        console.move_cursor(2, 20);
        console.write_line(console.text(" Escolha como você quer listar:"));
        step(4);
        console.move_cursor(5, 5);
        console.write_line(console.text("1) Listar no diretório presente  "));
        step(5);
        console.move_cursor(6, 5);
        console.write_line(console.text("2) Listar em todo o Disco Rígido "));
        step(6);
        console.move_cursor(7, 5);
        console.write_line(console.text("3) Retornar ao KELU.             "));

        for (;;) {
            step(7);
            Text key = console.poll_key();
            if (key == "1") {
                step(0x71);
                console.set_colors(4, 2);
                console.move_cursor(5, 5);
                console.write_line("1");
                step(0x72);
                console.run_command("list.bat");
                // The key that ends the pause stays pending: it is the next choice.
                step(0x73);
                console.pause(0);
                break;
            }
            if (key == "2") {
                step(0x74);
                console.set_colors(4, 2);
                console.move_cursor(6, 5);
                console.write_line("2");
                step(0x75);
                console.run_command("list2.bat");
                break;
            }
            if (key == "3") return;
            if (key.empty()) console.wait_for_key();
        }
    }
}

}  // namespace kelu
