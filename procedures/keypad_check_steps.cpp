#include "procedures/keypad_check_steps.h"

namespace volmar {

// The digits report their character codes; delete reports 102.
const std::array<KeypadTestStep, 25> KeypadTestSteps = {{
    {"F1 Tusuna Basin     ", 200}, {"F2 Tusuna Basin     ", 201}, {"F3 Tusuna Basin     ", 202},
    {"F4 Tusuna Basin     ", 203}, {"F5 Tusuna Basin     ", 204}, {"YukarI Ok Tusu      ", 205},
    {"AsagI Ok Tusu       ", 206}, {"Sol Ok Tusu         ", 207}, {"Sag Ok Tus          ", 208},
    {"1  Tusuna BasIn     ", 49},  {"2  Tusuna BasIn     ", 50},  {"3  Tusuna BasIn     ", 51},
    {"4  Tusuna BasIn     ", 52},  {"5  Tusuna BasIn     ", 53},  {"6  Tusuna BasIn     ", 54},
    {"7  Tusuna BasIn     ", 55},  {"8  Tusuna BasIn     ", 56},  {"9  Tusuna BasIn     ", 57},
    {"+/-  Tusuna BasIn   ", 43},  {"0  Tusuna BasIn     ", 48},  {"./,  Tusuna BasIn   ", 44},
    {"iPTAL Tusuna BasIn  ", 27},  {"SiL Tusuna BasIn    ", 102}, {"BOSLUK Tusuna BasIn ", 32},
    {"GiRiS Tusuna BasIn  ", 13},
}};

}  // namespace volmar
