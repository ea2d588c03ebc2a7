// The text readers of the plug-in folder: PluginInfo.xml's tag search,
// unescaping and colours, each section with its defaults, Deny.txt and the
// drop-down presets.
#include <gtest/gtest.h>

#include <string>

#include "pluginhost/xmlplugin.h"
#include "pluginhost/xmltags.h"

// One entity is replaced over and over before the next one's turn, and new ones formed on the way
// count too. "&&amp;amp;;" becomes "&&amp;;" and then "&&;". An entity whose turn has passed
// stays, which is why the order shows in the results.
TEST(PluginInfoText, UnescapeReplacesEachEntityUntilNoneIsLeftInAFixedOrder) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"A&amp;B", "A&B"},
        {"&lt;tag&gt; &quot;q&quot; &apos;a&apos;", "<tag> \"q\" 'a'"},
        {"&amp;amp;", "&"},
        {"&amp;amp;amp;", "&"},
        {"&amp;lt;", "&lt;"},  // "&lt;" was replaced before "&amp;" made a new one
        {"&amp;quot;", "\""},  // "&quot;" comes after "&amp;"
        {"&&amp;amp;;", "&&;"},
        {"&ampx; &lt &", "&ampx; &lt &"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        XmlUnescape(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// The result is the offset of the opening tag in the text, or -1 if no complete pair is found.
// Tags match by their exact characters, so "<AB>" is no "<A>": in "<AB>x</AB><A>y</A>" the first
// ten characters are skipped and the answer is 10.
TEST(PluginInfoText, TagTextIsBetweenTheFirstOpeningTagAndTheNextClosingTag) {
    struct Case {
        const char* text;
        const char* tag;
        int position;
        const char* expected;
    };
    const Case cases[] = {
        {"<A>x</A>", "A", 0, "x"},
        {"ab<A>x</A><A>y</A>", "A", 2, "x"},
        {"<A></A>", "A", 0, ""},
        {"</A><A>x", "A", -1, ""},           // no closing tag after the opening one
        {"<A>x", "A", -1, ""},               // no closing tag
        {"x</A>", "A", -1, ""},              // no opening tag
        {"<A >x</A>", "A", -1, ""},          // a blank in the tag
        {"<A id=\"1\">x</A>", "A", -1, ""},  // attributes
        {"<a>x</a>", "A", -1, ""},           // case counts
        {"<AB>x</AB><A>y</A>", "A", 10, "y"},
        {"<A><A>x</A></A>", "A", 0, "<A>x"},  // no nesting
    };
    for (const Case& c : cases) {
        // Starts filled because a failed search must empty it, not leave the old text.
        std::string out = "old";
        EXPECT_EQ(CXmlPlugin::GetXmlTagText(out, c.text, c.tag), c.position) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

// The index answers from the positions it took; a scan of the part is what
// it must answer, in every part of texts whose tags are left open, nested,
// closed first, run together or look alike.
TEST(PluginInfoText, TheTagIndexFindsWhatAScanFindsInEveryPart) {
    // Compares CXmlTagIndex with the plain scan of GetXmlTagView, which serves as the reference. A
    // change to the scan's rules has to be made in the index as well, or this test fails.
    const char* texts[] = {
        "<A>x</A><A>y</A>",
        "<A><A><A>x</A>",
        "</A><A>x</A></A><A>",
        "<<A>>x<</A>>",
        "<A></A><AB>y</AB></A><A>",
        "a<A>b<B>c</A>d</B>e<B></B>",
        "<A>",
        "",
    };
    for (const char* text : texts) {
        // The parts below are views into this same buffer, which lets the index relate them to the
        // positions it took from the whole text.
        const std::string_view all(text);
        const CXmlTagIndex index(all);
        // The last two are edge cases: an empty name, and "/A", for which the closing tags in
        // these texts act as opening ones.
        for (const char* tag : {"A", "B", "AB", "", "/A"}) {
            // Goes through all start and end pairs, empty parts included: "<A>" with its 3
            // characters gives 4 + 3 + 2 + 1 = 10 parts. Many parts cut a tag in half, and the
            // index must not use a tag that reaches past the end of the part.
            for (size_t from = 0; from <= all.size(); ++from) {
                for (size_t to = from; to <= all.size(); ++to) {
                    const std::string_view part = all.substr(from, to - from);
                    std::string_view scanned = "old";
                    std::string_view looked = "old";
                    const int position = GetXmlTagView(scanned, part, tag);
                    ASSERT_EQ(index.View(looked, part, tag), position)
                        << text << " [" << from << ", " << to << ") " << tag;
                    // Comparing addresses as well as sizes demands the same place in the text, not
                    // merely equal characters found elsewhere.
                    EXPECT_EQ(looked.data(), scanned.data()) << text << " " << tag;
                    EXPECT_EQ(looked.size(), scanned.size()) << text << " " << tag;
                }
            }
        }
    }
}

// Red ends up in the lowest byte and blue in the highest: "FF8000" is red FF, green 80, blue 00
// and gives 0x0080FF. A short text is taken as if zeros stood in front, so "12" is blue only,
// 0x120000. From a long one the last six characters count: "AABBCCDDEEFF" reads as DDEEFF.
TEST(PluginInfoText, HexColoursReadRedGreenBlueFromTheLastSixCharacters) {
    struct Case {
        const char* text;
        PluginColour expected;
    };
    const Case cases[] = {
        {"FF8000", 0x0080FF},
        {"8000", 0x008000},
        {"12", 0x120000},
        {"ff8000", 0x0080FF},
        {"", 0},
        {"zz0000", 0},
        {"G1H2I3", 0x030201},  // non-hex digits count as 0
        {"AABBCCDDEEFF", 0xFFEEDD},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CXmlPlugin::ParseHexColour(c.text), c.expected) << c.text;
    }
}

// An empty text is a success at this level. What the plug-in itself reported before the call
// stays, and the other fields keep their defaults: the supported functions checked are off, and
// the dialog options are on except TimeSync.
TEST(PluginInfoText, EmptyFileKeepsEveryDefault) {
    XmlPluginDescription d;
    d.PluginId = "FROM-PLUGIN";
    d.Type.PanelTypeName = "Reported";
    d.Type.TextColour = 0x123456;
    ASSERT_TRUE(ReadPluginInfoXml("", d));
    EXPECT_EQ(d.PluginId, "FROM-PLUGIN");
    EXPECT_EQ(d.Type.PanelTypeName, "Reported");
    EXPECT_EQ(d.Type.TextColour, 0x123456u);
    EXPECT_EQ(d.Functions.Schedule, 0);
    EXPECT_EQ(d.Functions.ProgramControl, 0);
    EXPECT_EQ(d.PanelDialog.Name, 1);
    EXPECT_EQ(d.PanelDialog.Comment3, 1);
    EXPECT_EQ(d.PanelDialog.TimeSync, 0);
    EXPECT_EQ(d.PanelDialog.Custom1.Type, PLUGIN_CUSTOM_NONE);
    EXPECT_EQ(d.ScheduleDialog.AddMode, 1);
    EXPECT_EQ(d.ScheduleDialog.PowerControl, 1);
    EXPECT_EQ(d.InterruptDialog.PanelControl, 1);
}

// The record is filled beforehand as if by the plug-in, since the file overrides only the keys it
// has. Numbers are read leniently: " 12x" gives 12.
TEST(PluginInfoText, BasicInfoNeedsIdAndTypeNameAndReplacesWhatItHas) {
    XmlPluginDescription d;
    d.Type.PanelIcon = 7;
    d.Type.BackgroundColour = 0x445566;
    ASSERT_TRUE(
        ReadPluginInfoXml("<BASICINFO><PLUGINID>A&amp;B</PLUGINID>"
                          "<PANELTYPENAME>Shelf &lt;FTP&gt;</PANELTYPENAME>"
                          "<PANELICON> 12x</PANELICON><TEXTCOLOR>12</TEXTCOLOR>"
                          "<ICONTRANSPARENTCOLOR>FFFFFF</ICONTRANSPARENTCOLOR>"
                          "</BASICINFO>",
                          d));
    EXPECT_EQ(d.PluginId, "A&B");
    EXPECT_EQ(d.Type.PanelTypeName, "Shelf <FTP>");
    EXPECT_EQ(d.Type.PanelIcon, 12);
    EXPECT_EQ(d.Type.TextColour, 0x120000u);
    EXPECT_EQ(d.Type.BackgroundColour, 0x445566u) << "BGCOLOR absent: the plug-in's value";
    EXPECT_EQ(d.Type.IconTransparentColour, 0xFFFFFFu);

    const char* failing[] = {
        "<BASICINFO><PANELTYPENAME>x</PANELTYPENAME></BASICINFO>",
        "<BASICINFO><PLUGINID>x</PLUGINID></BASICINFO>",
        "<BASICINFO><PLUGINID >x</PLUGINID><PANELTYPENAME>x</PANELTYPENAME></BASICINFO>",
        "<BASICINFO><PLUGINID>x</PLUGINID><PANELTYPENAME>x</PANELTYPENAME>",  // not closed
    };
    for (const char* text : failing) {
        XmlPluginDescription other;
        // The last one has no BASICINFO section at all, which is no failure.
        const bool sectionFound = std::string(text).find("</BASICINFO>") != std::string::npos;
        // A section that is present but incomplete must fail. In the third text the blank in
        // "<PLUGINID >" makes it a different tag, so the ID counts as missing.
        EXPECT_EQ(ReadPluginInfoXml(text, other), !sectionFound) << text;
    }
}

// Several keys occur in more than one section with different values, for instance PANELCONTROL as
// 1 among the functions and 0 in the interrupt dialog. A reader that searched the whole text would
// mix them up.
TEST(PluginInfoText, EachKeySetsItsOwnFieldAndKeysAreReadInsideTheirSection) {
    XmlPluginDescription d;
    ASSERT_TRUE(ReadPluginInfoXml(
        "<SUPPORTEDFUNCTIONS><SCHEDULE>1</SCHEDULE><PROGRAM>0</PROGRAM><TELOP>2</TELOP>"
        "<UPDATER>1</UPDATER><POWERON>1</POWERON><POWEROFF>1</POWEROFF><REBOOT>1</REBOOT>"
        "<PANELCONTROL>1</PANELCONTROL><PROGRAMCONTROL>0</PROGRAMCONTROL>"
        "<PLAYINGINFO>1</PLAYINGINFO><PANELSTATUS>-1</PANELSTATUS>"
        "<SCREENCAPTURE>1</SCREENCAPTURE><PCSTATUS>x</PCSTATUS><PANELSCHEDULE>1</PANELSCHEDULE>"
        "</SUPPORTEDFUNCTIONS>"
        "<PANELDIALOGOPTIONS><NAME>0</NAME><HOSTNAME>0</HOSTNAME><MACADDRESS>0</MACADDRESS>"
        "<USER>0</USER><PASSWORD>0</PASSWORD><PORT>0</PORT><POWERCONTROL>0</POWERCONTROL>"
        "<TIMESYNC>1</TIMESYNC><COMMENT1>0</COMMENT1><COMMENT2>0</COMMENT2>"
        "<CUSTOM1><TYPE>COMBO</TYPE><LABEL>Shelf &amp; row</LABEL><PRESET>A;B</PRESET></CUSTOM1>"
        "<CUSTOM2><TYPE>edit</TYPE><LABEL>Note</LABEL></CUSTOM2></PANELDIALOGOPTIONS>"
        "<SCHEDULEDIALOGOPTIONS><ADDMODE>0</ADDMODE></SCHEDULEDIALOGOPTIONS>"
        "<INTERRUPTDIALOGOPTIONS><PANELCONTROL>0</PANELCONTROL></INTERRUPTDIALOGOPTIONS>"
        "<TYPE>EDIT</TYPE><COMMENT3>0</COMMENT3>",
        d));
    const XmlSupportedFunctions& f = d.Functions;
    EXPECT_EQ(f.Schedule, 1);
    EXPECT_EQ(f.Program, 0);
    // Function values are kept as the numbers they are and not reduced to 0 or 1: 2 and -1 come
    // through unchanged, while the text "x" reads as 0.
    EXPECT_EQ(f.Telop, 2);
    EXPECT_EQ(f.Updater, 1);
    EXPECT_EQ(f.PowerOn + f.PowerOff + f.Reboot, 3);
    EXPECT_EQ(f.PanelControl, 1) << "PANELCONTROL sets the panel control flag";
    EXPECT_EQ(f.ProgramControl, 0) << "PROGRAMCONTROL sets the program control flag";
    EXPECT_EQ(f.PlayingInfo, 1);
    EXPECT_EQ(f.PanelStatus, -1);
    EXPECT_EQ(f.ScreenCapture, 1);
    EXPECT_EQ(f.PcStatus, 0);
    EXPECT_EQ(f.PanelSchedule, 1);

    const XmlPanelDialogOptions& o = d.PanelDialog;
    EXPECT_EQ(o.Name + o.HostName + o.MacAddress + o.User + o.Password + o.Port + o.PowerControl,
              0);
    EXPECT_EQ(o.TimeSync, 1);
    EXPECT_EQ(o.Comment1 + o.Comment2, 0);
    EXPECT_EQ(o.Comment3, 1) << "COMMENT3 outside its section is not read";
    EXPECT_EQ(o.Custom1.Type, PLUGIN_CUSTOM_COMBO);
    EXPECT_EQ(o.Custom1.Label, "Shelf & row");
    EXPECT_EQ(o.Custom1.Preset, "A;B");
    // An unknown type gives NONE but doesn't stop the label from being read.
    EXPECT_EQ(o.Custom2.Type, PLUGIN_CUSTOM_NONE) << "types compare case-sensitively";
    EXPECT_EQ(o.Custom2.Label, "Note");
    EXPECT_EQ(o.Custom2.Preset, "");

    EXPECT_EQ(d.ScheduleDialog.AddMode, 0);
    // POWERCONTROL is 0 in the panel dialog's section only, so the schedule dialog keeps its
    // default of 1.
    EXPECT_EQ(d.ScheduleDialog.PowerControl, 1);
    EXPECT_EQ(d.InterruptDialog.PanelControl, 0);
}

// No time is measured; a method that goes over the remaining text again for each match would show
// as a test that hardly ends.
TEST(PluginInfoText, HugeAndUnclosedTextsEndQuickly) {
    // Entities by the hundred thousand, and a section that never closes.
    std::string xml = "<BASICINFO><PLUGINID>";
    // Each piece needs two replacements, "&amp;amp;" to "&amp;" to "&", so the loop asks for
    // 400000 in all and must leave 200000 characters.
    for (int i = 0; i < 200000; ++i) {
        xml += "&amp;amp;";
    }
    xml += "</PLUGINID><PANELTYPENAME>x</PANELTYPENAME></BASICINFO><SUPPORTEDFUNCTIONS>";
    // About a million opening brackets follow a section without an end. They hold no complete tag,
    // so the function flags keep their defaults.
    xml += std::string(1 << 20, '<');
    XmlPluginDescription d;
    ASSERT_TRUE(ReadPluginInfoXml(xml, d));
    EXPECT_EQ(d.PluginId, std::string(200000, '&'));
    EXPECT_EQ(d.Functions.Schedule, 0);
}

// Lines are trimmed and compared as a whole without regard to case, against "all" and the
// program's name with or without ".exe". "Marvik.exe.bak" and "All of them" merely begin alike and
// deny nothing.
TEST(PluginInfoText, DenyListRefusesAllOrThisProgramOnly) {
    struct Case {
        const char* text;
        bool denied;
    };
    const Case cases[] = {
        {" all \r\n", true},
        {"Vigilo.exe\nALL", true},
        {"marvik.EXE\r\n", true},
        {"\tMarvik\t", true},
        {"Vigilo.exe\r\nTempora\r\n", false},
        {"Marvik.exe.bak\nMarvikUtil\nAll of them", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPluginDenied(c.text, "Marvik"), c.denied) << c.text;
    }
}

// The first text splits into " A", " B", "", "C " and " "; the last piece is empty once trimmed
// and is dropped like the third.
TEST(PluginInfoText, PresetItemsAreTrimmedAndEmptyOnesSkipped) {
    EXPECT_EQ(SplitPresetItems(" A; B;;C ; "), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(SplitPresetItems(""), std::vector<std::string>{});
    EXPECT_EQ(SplitPresetItems("one"), std::vector<std::string>{"one"});
}
