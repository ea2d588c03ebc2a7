// The text of one monitor section of a viewer PC's PanelStatus.ini (keys
// "model", "power", "input", "signal", "hard"), as the manager's status
// views and the status monitor show it, with the codes both evaluate.
//
// The two programs lay the text out differently, so the words and lines
// come from a table the caller passes:
//
//   status monitor (monitor/core, VigiloPanelStatusTexts):
//     "Model: %s\r\n" "Power: %s\r\n" "Input: %s\r\n", power "2" shown as
//     "Power: OFF(No signal)\r\n", a hardware error as "\r\n<text>\r\n";
//   manager (built with the manager's viewer-file readers):
//     "\tModel : %s  " "Power： %s\r\n" "\tInput： %s\r\n", power "2" as the
//     line "POWER OFF(No Signal)\r\n", a hardware error as "\t<text>\r\n",
//     the signal only after a numeric input, the raw signal handed back, and
//     the first hardware error kept across calls (firstHardError).
//
// Windows pass their translated texts; the core's callers pass English.
#pragma once

#include <string>
#include <vector>

namespace os {
class Profile;
}

struct PanelStatusTextTable {
    std::string modelLine;               // %s: the model, "----" for "NONE", "ERR" when missing
    std::string powerLine;               // %s: "ON", "OFF", "ERR", "----" or the value
    std::string noSignalLine;            // the whole power line for power "2"
    std::string inputLine;               // %s: the input text, with the signal suffix
    std::string signalSuffix;            // %s: the signal, appended to the input text
    std::string hardErrorLine;           // %s: the hardware error's text
    std::string powerSupplyError;        // hard = "PowerErr"
    std::string backlightError;          // "BacklightErr"
    std::string temperatureError;        // "TemperatureErr"
    std::string temperatureSensorError;  // "TempSensorErr"
    std::string fanError;                // "FanErr"
    // The signal suffix only after an input that is a number.
    bool signalNeedsNumericInput = false;
    // The signal out-parameter gets the raw value; otherwise only the signal
    // that the text shows (empty when none is shown).
    bool rawSignalOut = false;
};

// Power codes: 1 on, 0 off, 2 off for lack of a signal, -1 none or unknown,
// -2 error. Input codes: the number, 0 none, -1 error.
constexpr int kPanelPowerOn = 1;
constexpr int kPanelPowerOff = 0;
constexpr int kPanelPowerNoSignal = 2;
constexpr int kPanelPowerUnknown = -1;
constexpr int kPanelPowerError = -2;

// Keys longer than this many bytes are cut (at a character boundary).
constexpr size_t kPanelStatusValueLimit = 99;

// Builds `text` from the section of the file; returns 0 when the section
// names a hardware error, else 1. Out-parameters may be null. A section
// without a model reads as model, power and signal "ERR", input "ERR(ERR)",
// power code -2 and input code -1. `firstHardError`, when given, receives
// the hardware error's text only while it is still empty.
int ReadPanelStatusTexts(const PanelStatusTextTable& table, const std::string& section,
                         const std::string& iniPath, std::string& text, int* powerState,
                         int* inputNumber, std::string* signalText,
                         std::string* firstHardError = nullptr);
// The same from a file already read (a file of many sections is read once).
int ReadPanelStatusTexts(const PanelStatusTextTable& table, const std::string& section,
                         const os::Profile& ini, std::string& text, int* powerState,
                         int* inputNumber, std::string* signalText,
                         std::string* firstHardError = nullptr);

// One monitor section ("Panel<i>") of a file that reports several monitors.
struct PanelStatusMonitor {
    std::string text;
    std::string signal;
    int power = kPanelPowerUnknown;
    int input = 0;
    int result = 1;  // 0: the section names a hardware error
};
// The sections "Panel1" to "Panel<count>" of a file already read, each as
// ReadPanelStatusTexts gives it.
std::vector<PanelStatusMonitor> ReadPanelStatusMonitors(const PanelStatusTextTable& table,
                                                        const os::Profile& ini, int count,
                                                        std::string* firstHardError = nullptr);
