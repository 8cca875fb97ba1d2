// A plain ncursesw program that draws given screens, the yardstick for the bytes another
// program writes for the same cells: it draws the first screen, and on each key press the
// next, in the most ordinary way (every cell put with its colour pair and attributes, then
// a refresh). A screen given as A.cells,B.cells,... is drawn as those frames one after
// another, with a refresh after each. Cells files as pty_bench writes them.
//
//   plain_draw [--default-colors] FIRST [NEXT]...
// --default-colors calls use_default_colors(), so that colour pair 0 is the terminal's own
// colours and not white on black.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr int rows = 25, cols = 80;

int color_number(const char* text) { return text[0] == 'd' ? -1 : std::atoi(text); }

short pair_for(int fg, int bg) {
    static std::map<std::pair<int, int>, short> pairs;
    auto found = pairs.find({fg, bg});
    if (found != pairs.end()) return found->second;
    short pair = static_cast<short>(pairs.size() + 1);
    init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    pairs[{fg, bg}] = pair;
    return pair;
}

void draw(const char* path) {
    FILE* in = std::fopen(path, "r");
    if (!in) {
        endwin();
        std::perror(path);
        std::exit(1);
    }
    int cursor_row, cursor_col, cursor_visible;
    if (std::fscanf(in, "cursor %d %d %d", &cursor_row, &cursor_col, &cursor_visible) != 3) std::exit(1);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            unsigned code_point;
            char fg[16], bg[16];
            int bold, blink, reverse;
            if (std::fscanf(in, "%x %15s %15s %d %d %d", &code_point, fg, bg, &bold, &blink, &reverse) != 6)
                std::exit(1);
            attr_t attrs = (bold ? A_BOLD : 0) | (blink ? A_BLINK : 0) | (reverse ? A_REVERSE : 0);
            wchar_t text[2] = {static_cast<wchar_t>(code_point), 0};
            cchar_t cell;
            setcchar(&cell, text, attrs, pair_for(color_number(fg), color_number(bg)), nullptr);
            mvadd_wch(row, col, &cell);
        }
    std::fclose(in);
    curs_set(cursor_visible);
    move(cursor_row - 1, cursor_col - 1);
    refresh();
}

}  // namespace

int main(int argc, char** argv) {
    bool default_colors = argc > 1 && std::strcmp(argv[1], "--default-colors") == 0;
    int first = default_colors ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: plain_draw [--default-colors] FIRST [NEXT]...\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    start_color();
    if (default_colors) use_default_colors();
    for (int i = first; i < argc; ++i) {
        for (char* frame = std::strtok(argv[i], ","); frame; frame = std::strtok(nullptr, ",")) draw(frame);
        getch();
    }
    endwin();
    return 0;
}
