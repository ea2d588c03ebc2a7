/*
 * Turns one section of a panel status file into display text plus codes for power, input and
 * signal. The path overload loads the file and hands over to the Profile overload, which reads the
 * keys, chooses words and codes, and joins the model, power and input lines from the caller's
 * table. A known hardware error adds a line and changes the result to 0. ReadPanelStatusMonitors
 * repeats this for numbered sections of one loaded file. No state is kept between calls except
 * what the caller holds in firstHardError.
 */
#include "pluginhost/panelstatustexts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "os/profile.h"
#include "os/text.h"
#include "shared/prompt.h"

namespace {

// The first key of that name, as the profile reader finds it, cut to the
// limit of the value buffers. Looked up key by key: a copy of the section
// would cost a viewer's section of many keys many times its size.
std::string KeyOf(const os::Profile& ini, const std::string& section, const char* name) {
    std::string value = ini.GetString(section, name, "");
    value.resize(os::Utf8CutLength(value, kPanelStatusValueLimit));
    return value;
}

std::string Format(const std::string& format, const std::string& value) {
    return prompt::FormatText(format, {value});
}

// Accepts an optional sign followed by ASCII digits only. "-5" and "12" pass, while "", "-" and
// "1a" do not. The size of the number is not examined.
bool IsNumber(const std::string& text) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

const std::string* HardErrorText(const PanelStatusTextTable& table, const std::string& hard) {
    const std::pair<const char*, const std::string*> errors[] = {
        {"PowerErr", &table.powerSupplyError},
        {"BacklightErr", &table.backlightError},
        {"TemperatureErr", &table.temperatureError},
        {"TempSensorErr", &table.temperatureSensorError},
        {"FanErr", &table.fanError},
    };
    for (const auto& [word, text] : errors) {
        // The error words match in any letter case, unlike "ERR" and "NONE", which are compared
        // exactly. An unlisted word returns null and so counts as no hardware error.
        if (os::EqualsNoCaseAscii(hard, word)) {
            return text;
        }
    }
    return nullptr;
}

}  // namespace

int ReadPanelStatusTexts(const PanelStatusTextTable& table, const std::string& section,
                         const std::string& iniPath, std::string& text, int* powerState,
                         int* inputNumber, std::string* signalText, std::string* firstHardError) {
    // Loads the file anew on each call, so a caller with several sections should use the Profile
    // overload.
    return ReadPanelStatusTexts(table, section, os::Profile(iniPath, os::kOutsideProfileBytes),
                                text, powerState, inputNumber, signalText, firstHardError);
}

int ReadPanelStatusTexts(const PanelStatusTextTable& table, const std::string& section,
                         const os::Profile& ini, std::string& text, int* powerState,
                         int* inputNumber, std::string* signalText, std::string* firstHardError) {
    const std::string model = KeyOf(ini, section, "model");
    const std::string power = KeyOf(ini, section, "power");
    const std::string input = KeyOf(ini, section, "input");
    const std::string signal = KeyOf(ini, section, "signal");

    std::string modelText, powerPart, inputText, signalOut;
    int powerCode = kPanelPowerUnknown;
    int inputCode = 0;
    // The model key decides whether the section counts as reported at all. Without it the other
    // keys are ignored, apart from "hard", which is still read further down.
    if (model.empty()) {
        modelText = "ERR";
        powerPart = Format(table.powerLine, "ERR");
        powerCode = kPanelPowerError;
        inputText = "ERR(ERR)";
        inputCode = -1;
        signalOut = "ERR";
    } else {
        modelText = model == "NONE" ? "----" : model;
        if (power == "2") {
            // Used as it stands, without filling in a value, so the table entry must be a complete
            // line.
            powerPart = table.noSignalLine;
            powerCode = kPanelPowerNoSignal;
        } else {
            // A value not listed below is shown unchanged and keeps the code kPanelPowerUnknown.
            // "ERR" is also shown as it is but gets its own code.
            std::string powerText = power;
            if (power == "1") {
                powerText = "ON";
                powerCode = kPanelPowerOn;
            } else if (power == "0") {
                powerText = "OFF";
                powerCode = kPanelPowerOff;
            } else if (power == "ERR") {
                powerCode = kPanelPowerError;
            } else if (power.empty() || power == "NONE") {
                powerText = "----";
            }
            powerPart = Format(table.powerLine, powerText);
        }
        if (input.empty() || input == "NONE") {
            inputText = "----";
        } else if (input == "ERR") {
            inputText = "ERR";
            inputCode = -1;
        } else {
            inputText = input;
            inputCode = os::ParseLeadingInt(input);
            // With signalNeedsNumericInput set, input "3" and signal "OK" show both, while input
            // "HDMI" shows the input alone and leaves signalOut empty.
            const bool shown = !signal.empty() && signal != "NONE" &&
                               (!table.signalNeedsNumericInput || IsNumber(input));
            if (shown) {
                inputText += Format(table.signalSuffix, signal);
                signalOut = signal;
            }
        }
        // Replaces the shown signal even when none was shown, so "NONE" can come back here. It
        // lies inside the branch with a model, so a section without one still returns "ERR".
        if (table.rawSignalOut) {
            signalOut = signal;
        }
    }

    // Assigned rather than appended, so text left from an earlier call disappears.
    text = Format(table.modelLine, modelText) + powerPart + Format(table.inputLine, inputText);
    int result = 1;
    if (const std::string* error = HardErrorText(table, KeyOf(ini, section, "hard"))) {
        text += Format(table.hardErrorLine, *error);
        // Testing for empty lets a caller pass the same string through many calls and keep the
        // first error found.
        if (firstHardError && firstHardError->empty()) {
            *firstHardError = *error;
        }
        result = 0;
    }
    if (powerState) {
        *powerState = powerCode;
    }
    if (inputNumber) {
        *inputNumber = inputCode;
    }
    if (signalText) {
        *signalText = signalOut;
    }
    return result;
}

std::vector<PanelStatusMonitor> ReadPanelStatusMonitors(const PanelStatusTextTable& table,
                                                        const os::Profile& ini, int count,
                                                        std::string* firstHardError) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    std::vector<PanelStatusMonitor> monitors(size_t(std::max(count, 0)));
    for (int i = 1; i <= count; ++i) {
        // Sections count from 1 and the vector from 0, so "Panel1" fills element 0. Going upward,
        // an initially empty firstHardError ends up with the error of the lowest-numbered faulty
        // panel.
        PanelStatusMonitor& m = monitors[size_t(i - 1)];
        m.result = ReadPanelStatusTexts(table, "Panel" + std::to_string(i), ini, m.text, &m.power,
                                        &m.input, &m.signal, firstHardError);
    }
    return monitors;
}
