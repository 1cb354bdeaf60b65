#include "demo/terminal_keys.h"

namespace volmar {

// The digit keys report their characters; +/- reports '+', the decimal point
// ',', cancel ESC, delete 102, space ' ' and enter CR.
const std::array<TerminalKey, 25> kTerminalKeys{{
    {"F1", 200, 0, 0},   {"F2", 201, 0, 1},   {"F3", 202, 0, 2},  {"F4", 203, 0, 3},
    {"F5", 204, 0, 4},   {"7", 55, 1, 0},     {"8", 56, 1, 1},    {"9", 57, 1, 2},
    {"↑", 205, 1, 3},    {"iPTAL", 27, 1, 4}, {"4", 52, 2, 0},    {"5", 53, 2, 1},
    {"6", 54, 2, 2},     {"↓", 206, 2, 3},    {"SiL", 102, 2, 4}, {"1", 49, 3, 0},
    {"2", 50, 3, 1},     {"3", 51, 3, 2},     {"←", 207, 3, 3},   {"BOSLUK", 32, 3, 4},
    {"+/-", 43, 4, 0},   {"0", 48, 4, 1},     {"./,", 44, 4, 2},  {"→", 208, 4, 3},
    {"GiRiS", 13, 4, 4},
}};

}  // namespace volmar
