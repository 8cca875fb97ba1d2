/*
 * Looks up terminfo capabilities by name, fills in their parameters and runs them through tputs,
 * which gathers the result in a string instead of printing it. The lookups read the current
 * terminal entry, so one must be set up first; draws_screens() sets up its own and frees it again.
 */
#include "console/terminal/terminfo_strings.h"

#include <curses.h>
#include <term.h>

namespace kelu {

namespace {

// tigetstr has two failure values, null for an absent capability and -1 for a name that is not a
// string capability; both become null here.
const char* capability(const char* name) {
    char* text = tigetstr(name);
    return text == nullptr || text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

// tputs takes a plain function; the output goes to this string meanwhile.
std::string* target = nullptr;

// Runs only inside padded(), while target points at its string; the shared pointer means one
// expansion at a time.
int collect(int c) {
    target->push_back(static_cast<char>(c));
    return c;
}

std::string padded(const char* text) {
    std::string out;
    if (!text) return out;
    target = &out;
    // The 1 is the count of lines affected, which scales padding that is proportional to lines.
    tputs(text, 1, collect);
    target = nullptr;
    return out;
}

}  // namespace

std::string terminfo(const char* name) { return padded(capability(name)); }

std::string terminfo(const char* name, int first) {
    const char* text = capability(name);
    return text ? padded(tiparm(text, first)) : std::string();
}

std::string terminfo(const char* name, int first, int second) {
    const char* text = capability(name);
    return text ? padded(tiparm(text, first, second)) : std::string();
}

bool draws_screens(int fd) {
    int error = 0;
    // With an error pointer given, setupterm returns on failure instead of ending the program.
    if (setupterm(nullptr, fd, &error) != OK) return true;
    auto has = [](const char* name) {
        const char* value = tigetstr(name);
        return value != nullptr && value != reinterpret_cast<const char*>(-1);
    };
    bool drawn = has("cup") && has("clear");
    // Frees the entry that setupterm made current; terminfo() needs another set up before it can
    // be called.
    del_curterm(cur_term);
    return drawn;
}

}  // namespace kelu
