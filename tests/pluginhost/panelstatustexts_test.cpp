/*
 * Writes small ini sections to a temporary file, has ReadPanelStatusTexts turn a section into
 * display text and power, input and signal values, and compares the results. The wording comes
 * from a table passed to each call: MonitorTable builds one layout, and ManagerTable copies it and
 * replaces some entries, so a change to the first can reach both. One test runs many value
 * combinations through the first layout. The other covers the second layout's switches, the error
 * text kept between calls and the length limit.
 */
#include "pluginhost/panelstatustexts.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace {

// The status monitor's layout.
PanelStatusTextTable MonitorTable() {
    PanelStatusTextTable t;
    t.modelLine = "Model: %s\r\n";
    t.powerLine = "Power: %s\r\n";
    t.noSignalLine = "Power: OFF(No signal)\r\n";
    t.inputLine = "Input: %s\r\n";
    // The suffix is joined to the input value before that goes into the input line: "3" and "HDMI"
    // give "3(HDMI)".
    t.signalSuffix = "(%s)";
    t.hardErrorLine = "\r\n%s\r\n";
    t.powerSupplyError = "Power supply error.";
    t.backlightError = "Backlight error.";
    t.temperatureError = "Temperature error.";
    t.temperatureSensorError = "Temperature sensor error.";
    t.fanError = "Fan error.";
    return t;
}

// The manager's layout: two lines, tab-indented, the signal only after a
// number, the raw signal handed back.
PanelStatusTextTable ManagerTable() {
    // The signal suffix and the five hardware error texts stay as MonitorTable set them.
    PanelStatusTextTable t = MonitorTable();
    // Has no line break, so the power line continues on the same row.
    t.modelLine = "\tModel : %s  ";
    // The three escaped bytes are the UTF-8 form of the full-width colon. The blank after them
    // also ends the last hex escape, which would otherwise take in any hex digit that followed.
    t.powerLine = "Power\xEF\xBC\x9A %s\r\n";
    t.noSignalLine = "POWER OFF(No Signal)\r\n";
    t.inputLine = "\tInput\xEF\xBC\x9A %s\r\n";
    t.hardErrorLine = "\t%s\r\n";
    t.signalNeedsNumericInput = true;
    t.rawSignalOut = true;
    return t;
}

// One ini section and what it must give. Power is 1, 0 or 2 as read, -1 for NONE or an unknown
// word and -2 for ERR; input is the leading number ("12x" gives 12), 0 without one and -1 for ERR.
// The result is 0 when a hardware error is shown, otherwise 1.
struct Case {
    const char* keys;
    const char* text;
    int power;
    int input;
    const char* signal;
    int result;
};

}  // namespace

TEST(PanelStatusTexts, SectionValuesBecomeTheMonitorsTextAndCodes) {
    // A section without a model counts as unreadable as a whole: "power=1, input=3, signal=HDMI"
    // still gives ERR on each line, with codes -2 and -1. "model=NONE" is a value, so the other
    // keys are read as usual.
    const Case cases[] = {
        {"model=LX-1\npower=1\ninput=3\nsignal=HDMI\n",
         "Model: LX-1\r\nPower: ON\r\nInput: 3(HDMI)\r\n", 1, 3, "HDMI", 1},
        {"model=NONE\npower=0\ninput=NONE\nsignal=HDMI\n",
         "Model: ----\r\nPower: OFF\r\nInput: ----\r\n", 0, 0, "", 1},
        {"model=M\npower=2\ninput=ERR\n", "Model: M\r\nPower: OFF(No signal)\r\nInput: ERR\r\n", 2,
         -1, "", 1},
        {"model=M\npower=ERR\ninput=VGA\nsignal=NONE\n", "Model: M\r\nPower: ERR\r\nInput: VGA\r\n",
         -2, 0, "", 1},
        {"model=M\npower=NONE\n", "Model: M\r\nPower: ----\r\nInput: ----\r\n", -1, 0, "", 1},
        {"model=M\npower=standby\ninput=12x\n", "Model: M\r\nPower: standby\r\nInput: 12x\r\n", -1,
         12, "", 1},
        {"power=1\ninput=3\nsignal=HDMI\n", "Model: ERR\r\nPower: ERR\r\nInput: ERR(ERR)\r\n", -2,
         -1, "ERR", 1},
        {"model=M\npower=1\nhard=fanerr\n",
         "Model: M\r\nPower: ON\r\nInput: ----\r\n\r\nFan error.\r\n", 1, 0, "", 0},
        {"model=M\nhard=TempSensorErr\n",
         "Model: M\r\nPower: ----\r\nInput: ----\r\n\r\nTemperature sensor error.\r\n", -1, 0, "",
         0},
        {"model=M\nhard=OK\n", "Model: M\r\nPower: ----\r\nInput: ----\r\n", -1, 0, "", 1},
        {"", "Model: ERR\r\nPower: ERR\r\nInput: ERR(ERR)\r\n", -2, -1, "ERR", 1},
    };
    testsupport::TempFolder tmp;
    const std::string ini = tmp / "PanelStatus.ini";
    for (const Case& c : cases) {
        testsupport::WriteFile(ini, std::string("[Panel Control]\n") + c.keys);
        // The outputs start with values no case expects, so one that the function failed to write
        // would show up.
        std::string text, signal = "old";
        int power = 99, input = 99;
        EXPECT_EQ(ReadPanelStatusTexts(MonitorTable(), "Panel Control", ini, text, &power, &input,
                                       &signal),
                  c.result)
            << c.keys;
        EXPECT_EQ(text, c.text) << c.keys;
        EXPECT_EQ(power, c.power) << c.keys;
        EXPECT_EQ(input, c.input) << c.keys;
        EXPECT_EQ(signal, c.signal) << c.keys;
    }
}

TEST(PanelStatusTexts, TheTableDecidesLayoutSignalAndTheFirstHardwareError) {
    testsupport::TempFolder tmp;
    const std::string ini = tmp / "PanelStatus.ini";
    testsupport::WriteFile(ini,
                           "[Panel1]\nmodel=M\npower=2\ninput=HDMI1\nsignal=1080p\nhard=PowerErr\n"
                           "[Panel2]\nmodel=M\npower=1\ninput=2\nsignal=720p\nhard=BacklightErr\n");
    std::string text, signal, firstError;
    // Null is allowed for outputs the caller doesn't want, here the power and input codes.
    EXPECT_EQ(ReadPanelStatusTexts(ManagerTable(), "Panel1", ini, text, nullptr, nullptr, &signal,
                                   &firstError),
              0);
    EXPECT_EQ(text,
              "\tModel : M  POWER OFF(No Signal)\r\n\tInput\xEF\xBC\x9A HDMI1\r\n"
              "\tPower supply error.\r\n");
    EXPECT_EQ(signal, "1080p") << "the raw signal, though a text input shows none";
    EXPECT_EQ(ReadPanelStatusTexts(ManagerTable(), "Panel2", ini, text, nullptr, nullptr, &signal,
                                   &firstError),
              0);
    EXPECT_EQ(text,
              "\tModel : M  Power\xEF\xBC\x9A ON\r\n\tInput\xEF\xBC\x9A 2(720p)\r\n\tBacklight "
              "error.\r\n");
    // Both calls got the same firstError string without clearing it, so the second section's
    // backlight error found it filled and left it alone.
    EXPECT_EQ(firstError, "Power supply error.") << "the first error found is kept";

    // Values are read at most 99 bytes long; a cut never splits a character.
    testsupport::WriteFile(ini, "[S]\nmodel=" + std::string(98, 'a') + "\xC3\xA9xyz\n");
    ReadPanelStatusTexts(MonitorTable(), "S", ini, text, nullptr, nullptr, nullptr);
    // 98 letters and the two-byte character make 100 bytes, so the limit of 99 falls inside that
    // character and both of its bytes are dropped.
    EXPECT_EQ(text, "Model: " + std::string(98, 'a') + "\r\nPower: ----\r\nInput: ----\r\n");
}
