/*
 * Runs a libvterm terminal between a command's output and the screen model. The constructor draws
 * the model into the terminal as escape sequences; from then on feed passes output in, libvterm's
 * damage callback marks cells in changed_, and copy_changes converts the marked cells to PC bytes
 * and colours and puts them into the model. Keys travel the other way: key has libvterm encode
 * them, and the bytes collect in replies_ with its answers to queries until take_replies fetches
 * them. Call finish last, because it may write a probe character into the terminal.
 */
#include "console/run/emulated_screen.h"

#include <vterm.h>

#include <climits>

#include "console/model/error.h"
#include "console/model/keys/keys.h"

namespace kelu {

namespace {

struct Rgb {
    int red, green, blue;
};

// The PC's sixteen text colours, in PC order, for matching colours given as RGB.
constexpr Rgb pc_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Takes the smallest sum of squared differences, at most 3 * 255 * 255 = 195075, so an int holds
// it. On a tie the lower colour number stays, as only a smaller distance replaces the best.
int nearest_pc_colour(Rgb rgb) {
    int best = 0;
    int best_distance = INT_MAX;
    for (int n = 0; n < 16; ++n) {
        int dr = rgb.red - pc_palette[n].red, dg = rgb.green - pc_palette[n].green, db = rgb.blue - pc_palette[n].blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) best = n, best_distance = distance;
    }
    return best;
}

// SGR for a cell's colours: ANSI 0-7 as 30-37 / 40-47, the bright ones as 90-97.
std::string sgr(const Cell& cell) {
    int fg = pc_to_ansi(cell.fg);
    int bg = pc_to_ansi(cell.bg % 8);
    return "\x1b[0;" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";" + std::to_string(40 + bg) +
           (cell.blink ? ";5m" : "m");
}

// Byte 0 is drawn as a blank, since a NUL sent to the terminal would fill no cell and shift the
// rest of the row.
void append_glyph(std::string& out, CodePage page, std::uint8_t ch) {
    append_utf8(out, ch == 0 ? U' ' : glyph_of(page, ch));
}

// What a cell of the command's output holds: the byte of its glyph, or the first
// character of its nearest form ("não" reads "nao"), so that a text reads whole.
std::uint8_t cell_byte(CodePage page, char32_t glyph) {
    // An erased or never written cell of the terminal has character 0.
    if (glyph == 0) return ' ';
    if (std::optional<std::uint8_t> byte = byte_of(page, glyph)) return *byte;
    std::optional<Text> form = nearest_in(page, glyph);
    if (!form) return '?';
    return form->empty() ? ' ' : static_cast<std::uint8_t>((*form)[0]);
}

// The keys that Alt goes with, as a terminal sends them.
constexpr std::string_view alt_keys = "abcdefghijklmnopqrstuvwxyz1234567890-=[];'`\\,./";

struct ExtendedKey {
    unsigned char scan;
    VTermKey key;
    VTermModifier modifier;
};

// F1 to F10 are missing here because key computes them from their consecutive scan codes.
constexpr ExtendedKey extended_keys[] = {
    {keys::scan_up, VTERM_KEY_UP, VTERM_MOD_NONE},
    {keys::scan_down, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {keys::scan_left, VTERM_KEY_LEFT, VTERM_MOD_NONE},
    {keys::scan_right, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {keys::scan_home, VTERM_KEY_HOME, VTERM_MOD_NONE},
    {keys::scan_end, VTERM_KEY_END, VTERM_MOD_NONE},
    {keys::scan_page_up, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
    {keys::scan_page_down, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {keys::scan_ins, VTERM_KEY_INS, VTERM_MOD_NONE},
    {keys::scan_del, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {keys::scan_shift_tab, VTERM_KEY_TAB, VTERM_MOD_SHIFT},
    {keys::scan_f11, VTermKey(VTERM_KEY_FUNCTION(11)), VTERM_MOD_NONE},
    {keys::scan_f12, VTermKey(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE},
};

}  // namespace

// Bit 1 (green) and bit 3 (bright) stay while bits 0 and 2 change places: blue 1 becomes 4, brown
// 6 becomes 3, and 3 becomes 6 again.
int pc_to_ansi(int colour) { return (colour & 0b1010) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

// libvterm calls these from inside its own functions with the EmulatedScreen as user pointer, so
// the object must stay at its address for as long as vt_ lives.
struct EmulatedScreen::Callbacks {
    static int damage(VTermRect rect, void* user) {
        auto* self = static_cast<EmulatedScreen*>(user);
        // The end row and end column of the rectangle are exclusive, and both count from 0 as
        // changed_ does.
        for (int row = rect.start_row; row < rect.end_row; ++row)
            for (int column = rect.start_col; column < rect.end_col; ++column) self->changed_[row][column] = true;
        return 1;
    }
    static int bell(void* user) {
        static_cast<EmulatedScreen*>(user)->model_.ring_bell();
        return 1;
    }
    static void output(const char* bytes, std::size_t length, void* user) {
        static_cast<EmulatedScreen*>(user)->replies_.append(bytes, length);
    }
    static const VTermScreenCallbacks* screen() {
        // libvterm keeps the pointer to this table rather than a copy, so the table must outlive
        // every terminal; hence the static.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.damage = damage;
            c.bell = bell;
            return c;
        }();
        return &callbacks;
    }
};

EmulatedScreen::EmulatedScreen(Screen& model, CodePage code_page)
    : model_(model), code_page_(code_page), vt_(vterm_new(Screen::rows, Screen::columns)) {
    if (!vt_) fail(ErrorCode::out_of_memory);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, Callbacks::output, this);
    vscreen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(vscreen_, Callbacks::screen(), this);
    vterm_screen_reset(vscreen_, 1);
    // Bold text in one of the colours 0-7 then takes the bright colour, as the model's cells have
    // no bold attribute.
    vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
    seed();
    // Drawing the model marked its cells as changed. Without this reset the first feed would write
    // them all back, converted through the terminal, over the originals.
    changed_ = {};
}

// This frees the screen behind vscreen_ too, as it belongs to the terminal.
EmulatedScreen::~EmulatedScreen() { vterm_free(vt_); }

// Every cell of the model with its colours, then the cursor (a full row as the pending
// wrap after column 80), then the default colours, which stand for the current ones.
void EmulatedScreen::seed() {
    std::string out;
    for (int row = 1; row <= Screen::rows; ++row) {
        // Each row is addressed explicitly, which also cancels the pending wrap left by column 80
        // of the row before; the last row therefore never scrolls the screen.
        out += "\x1b[" + std::to_string(row) + ";1H";
        std::string last;
        for (int column = 1; column <= Screen::columns; ++column) {
            const Cell& cell = model_.cell(row, column);
            std::string colours = sgr(cell);
            if (colours != last) out += colours, last = colours;
            append_glyph(out, code_page_, cell.ch);
        }
    }
    int row = model_.row();
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(model_.visible_column()) + "H";
    // Moving the cursor cannot set a pending wrap; only writing in the last column does, so the
    // last cell is written again with its own glyph and colours.
    if (model_.column() == Screen::full_row) {
        const Cell& last = model_.cell(row, Screen::columns);
        out += sgr(last);
        append_glyph(out, code_page_, last.ch);
    }
    out += "\x1b[0m";
    vterm_input_write(vt_, out.data(), out.size());
}

void EmulatedScreen::feed(std::string_view output) {
    vterm_input_write(vt_, output.data(), output.size());
    copy_changes();
}

Cell EmulatedScreen::model_cell(int row, int column) const {
    VTermScreenCell vcell;
    vterm_screen_get_cell(vscreen_, VTermPos{row - 1, column - 1}, &vcell);

    // The default colours are tested first, since such a colour also carries an ordinary index or
    // RGB value. Indexes from 16 up are converted to RGB and matched to the palette.
    auto pc_colour = [this](VTermColor colour, bool foreground) {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return model_.foreground() % 16;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return model_.background() % 16;
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return pc_to_ansi(colour.indexed.idx);
        vterm_screen_convert_color_to_rgb(vscreen_, &colour);
        return nearest_pc_colour({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
    };
    int fg = pc_colour(vcell.fg, true);
    int bg = pc_colour(vcell.bg, false);
    // Swapped before the background is cut to 0-7, so a bright foreground that becomes the
    // background loses its brightness: 14 on 1 reversed gives 1 on 6.
    if (vcell.attrs.reverse) std::swap(fg, bg);

    Cell cell;
    cell.ch = cell_byte(code_page_, vcell.chars[0]);
    cell.fg = static_cast<std::uint8_t>(fg);
    cell.bg = static_cast<std::uint8_t>(bg % 8);
    // A model foreground of 16 or more means blinking: 20 is colour 4 with blink. It counts only
    // where the command left the default foreground.
    cell.blink = vcell.attrs.blink || (VTERM_COLOR_IS_DEFAULT_FG(&vcell.fg) && model_.foreground() >= 16);
    return cell;
}

void EmulatedScreen::copy_changes() {
    for (int row = 0; row < Screen::rows; ++row)
        for (int column = 0; column < Screen::columns; ++column)
            if (changed_[row][column]) {
                model_.put_cell(row + 1, column + 1, model_cell(row + 1, column + 1));
                changed_[row][column] = false;
            }
    // The cursor is copied even when no cell changed, since output may only move it. A pending
    // wrap shows here as plain column 80; finish tells the two apart.
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    model_.place_cursor(pos.row + 1, pos.col + 1);
}

void EmulatedScreen::key(const Text& key) {
    if (keys::formless_character(key)) return;  // a character that shows nothing is no key here
    // A 0 byte followed by a scan code is an extended key; any other text is sent byte by byte
    // below.
    if (key.size() == 2 && key[0] == '\0') {
        auto scan = static_cast<unsigned char>(key[1]);
        if (scan >= keys::scan_f1 && scan < keys::scan_f1 + 10) {
            vterm_keyboard_key(vt_, VTermKey(VTERM_KEY_FUNCTION(scan - keys::scan_f1 + 1)), VTERM_MOD_NONE);
            return;
        }
        for (const ExtendedKey& extended : extended_keys)
            if (extended.scan == scan) {
                vterm_keyboard_key(vt_, extended.key, extended.modifier);
                return;
            }
        for (char c : alt_keys)
            if (keys::alt(c) == key) {
                vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(c), VTERM_MOD_ALT);
                return;
            }
        return;  // a key with no terminal form
    }
    for (char c : key) {
        auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
        case '\r':
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
            break;
        case '\b':
            vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
            break;
        case '\t':
            vterm_keyboard_key(vt_, VTERM_KEY_TAB, VTERM_MOD_NONE);
            break;
        case 0x1b:
            vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
            break;
        default:
            // Bytes from 128 up are code page characters and go out as the Unicode character of
            // their glyph.
            vterm_keyboard_unichar(vt_, byte < 128 ? std::uint32_t{byte} : std::uint32_t{glyph_of(code_page_, byte)}, VTERM_MOD_NONE);
        }
    }
}

std::string EmulatedScreen::take_replies() {
    std::string replies;
    // The swap leaves replies_ empty, so each byte is handed over once.
    replies.swap(replies_);
    return replies;
}

// A cursor on column 80 may stand in the pending wrap after a write there (the model's
// full row); a probe character tells, as it wraps only then.
void EmulatedScreen::finish() {
    // Must come before the probe, whose "x" would otherwise be copied into the model.
    copy_changes();
    VTermState* state = vterm_obtain_state(vt_);
    VTermPos pos;
    vterm_state_get_cursorpos(state, &pos);
    int column = pos.col + 1;
    if (column == Screen::columns) {
        vterm_input_write(vt_, "x", 1);
        VTermPos after;
        vterm_state_get_cursorpos(state, &after);
        // Without a pending wrap the "x" lands in column 80 and the cursor stays. With one it
        // wraps; on the bottom row the screen scrolls and the row number stays the same, so the
        // column is compared too.
        if (after.row != pos.row || after.col != pos.col) column = Screen::full_row;
    }
    model_.place_cursor(pos.row + 1, column);
    if (model_.row() > model_.window_bottom()) model_.line_end();
}

}  // namespace kelu
