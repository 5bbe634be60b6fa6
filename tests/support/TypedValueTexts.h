#pragma once

#include <string>
#include <vector>

namespace test
{
// A text typed for a parameter in a host's text entry, and the text the parameter shows afterwards;
// no text to show (nullptr) for a text that is no value of the parameter, which must leave it as it
// was. Units beside the number are honoured, divisions are read by their names, "off" is the floor.
struct TypedValueText
{
    const char* id;
    std::string typed;
    const char* shownAfterwards;
};

inline const std::vector<TypedValueText>& typedValueTexts()
{
    static const std::vector<TypedValueText> rows{
        // Times shown in seconds, and typed in either unit.
        {"attackSC", "1.06 s", "1.06 s"},
        {"releaseSC", "2.92 s", "2.92 s"},
        {"downtime", "6.00 s", "6.00 s"},
        {"downtime", "2 s", "2.00 s"},
        {"downtime", "0.5 s", "500 ms"},
        {"downtime", "250 ms", "250 ms"},
        {"downtime", "250", "250 ms"},
        {"scuptime", "2.5 S", "2.50 s"},
        {"screlease2", "1.87 s", "1.87 s"},
        {"downtime", "off", nullptr},
        {"downtime", "2 hz", nullptr},
        // "off" is the floor of a parameter that shows it.
        {"uptime2", "off", "off"},
        {"screwindtime", "OFF", "off"},
        {"uptime2Sync", "off", "off"},
        {"resoGain1", "off", "off"},
        // Divisions by their names, and by their place in the list as the editor's box takes it.
        {"downimeSync", "1/32 d", "1/32 d"},
        {"uptimeSync", "1/8 d", "1/8 d"},
        {"scuptimeSync", "4 bar", "4 bar"},
        {"scdownimeSync", "2 bars", "2 bars"},
        {"scuptime2Sync", "1 bar", "1 bars "},
        {"attackSCSync", "1/8", "1/8 "},
        {"releaseSCSync", "1/16 d", "1/16 d "},
        {"downimeSync", "1/16D", "1/16 d"},
        {"downimeSync", "8", "1/16 d"},
        {"downimeSync", "1/3", nullptr},
        {"attackSCSync", "off", nullptr}, // the side-chain divisions have no "off"
        // Decibels, percent and hertz with or without their unit; any other unit is no value.
        {"resoGain6", "-12 db", "-12.0 db"},
        {"resoGain3", "50 %", nullptr},
        {"input", "+6 dB", "6.0"},
        {"input", "50 %", nullptr},
        {"input", "6 s", nullptr},
        {"filterGain0", "-3 db", "-3.0"},
        {"mix", "25 %", "25.0"},
        {"mix", "25 db", nullptr},
        {"filterFreq0", "2 kHz", "2.0 khz"},
        {"filterFreq1", "3 s", nullptr},
        {"hpfSC", "1.5k", "1500"},
        {"sclpf", "440 hz", "440"},
        {"phaserRate", "2.5 Hz", "2.5"},
        {"filterQual0", "2", "2.0"},
        {"filterQual0", "2 db", nullptr},
        // Texts that hold no value at all.
        {"output", "", nullptr},
        {"output", "nan", nullptr},
        {"output", "0,5", nullptr},
        {"output", std::string(200, '1'), nullptr},
        // Switches and choices read their own texts, in any case; any other text is no value of them.
        {"doubler", "On", "On"},
        {"doubler", "off", "Off"},
        {"doubler", "maybe", nullptr},
        {"doubler", "2", nullptr},
        {"oversampling", "x4", "x4"},
        {"oversampling", "X2", "x2"},
        {"oversampling", "x3", nullptr},
        {"oversampling", "4", nullptr},
    };
    return rows;
}
} // namespace test
