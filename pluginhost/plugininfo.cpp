// The pure readers of a plug-in folder's files (PluginInfo.xml, Deny.txt).
#include "pluginhost/xmlplugin.h"

#include "os/text.h"

namespace {

// Accepts both letter cases; any other character counts as 0, so a malformed colour still yields a
// number instead of an error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

// Reads `key` inside `section` into an integer field when present.
void ReadInt(std::string_view section, const char* key, int& field) {
    std::string value;
    // A negative result means the tag is absent, and the field then keeps the value the caller had
    // in it.
    if (CXmlPlugin::GetXmlTagText(value, section, key) >= 0) {
        field = os::ParseLeadingInt(value);
    }
}

// Works like ReadInt: an absent tag leaves the colour alone, while empty text from a found tag
// sets it to 0, as ParseHexColour pads it to six zeros.
void ReadColour(std::string_view section, const char* key, PluginColour& field) {
    std::string value;
    if (CXmlPlugin::GetXmlTagText(value, section, key) >= 0) {
        field = CXmlPlugin::ParseHexColour(value);
    }
}

// Fills one custom field from its own nested section. Without that section the field stays as it
// was; with it, each of the three tags is optional and replaces only its own member.
void ReadCustomField(std::string_view dialog, const char* key, PluginCustomField& field) {
    std::string section;
    if (CXmlPlugin::GetXmlTagText(section, dialog, key) < 0) {
        return;
    }
    std::string value;
    if (CXmlPlugin::GetXmlTagText(value, section, "TYPE") >= 0) {
        // The match is exact and case-sensitive: "COMBO" gives PLUGIN_CUSTOM_COMBO, while "Combo"
        // or an unknown word sets PLUGIN_CUSTOM_NONE.
        field.Type = value == "COMBO"  ? PLUGIN_CUSTOM_COMBO
                     : value == "EDIT" ? PLUGIN_CUSTOM_EDIT
                                       : PLUGIN_CUSTOM_NONE;
    }
    // Unescaping comes after the tag is cut out, so an escaped angle bracket in a label is not
    // taken for markup.
    if (CXmlPlugin::GetXmlTagText(value, section, "LABEL") >= 0) {
        XmlUnescape(value);
        field.Label = value;
    }
    if (CXmlPlugin::GetXmlTagText(value, section, "PRESET") >= 0) {
        XmlUnescape(value);
        field.Preset = value;
    }
}

}  // namespace

// The leading :: picks the free function; without it the call would find this member again and
// recurse without end.
int CXmlPlugin::GetXmlTagText(std::string& out, std::string_view text, std::string_view tag) {
    return ::GetXmlTagText(out, text, tag);
}

// Turns RRGGBB text into a colour with red in the lowest byte. Six zeros go in front and the last
// six characters are kept, so there are always six digits to index: "FF8000" gives 255 + 128 * 256
// = 33023, "FF" becomes "0000FF", which is pure blue or 16711680, and "#FF8000" loses its sign.
PluginColour CXmlPlugin::ParseHexColour(std::string_view text) {
    std::string digits = "000000" + std::string(text);
    digits = digits.substr(digits.size() - 6);
    const int red = HexDigit(digits[0]) * 16 + HexDigit(digits[1]);
    const int green = HexDigit(digits[2]) * 16 + HexDigit(digits[3]);
    const int blue = HexDigit(digits[4]) * 16 + HexDigit(digits[5]);
    return PluginColour(red + green * 256 + blue * 65536);
}

// Overlays the XML on a description the caller may already have filled. Each section is optional
// and an absent one leaves its values alone, but a BASICINFO section must hold both PLUGINID and
// PANELTYPENAME. On false, desc may be partly changed: when only PANELTYPENAME is missing, the new
// ID is already stored.
bool ReadPluginInfoXml(std::string_view xml, XmlPluginDescription& desc) {
    // Two buffers are needed because lookups within a section view its text; writing a value into
    // that same string would change the text being searched.
    std::string section;
    std::string value;
    if (CXmlPlugin::GetXmlTagText(section, xml, "BASICINFO") >= 0) {
        if (CXmlPlugin::GetXmlTagText(value, section, "PLUGINID") < 0) {
            return false;
        }
        XmlUnescape(value);
        desc.PluginId = value;
        if (CXmlPlugin::GetXmlTagText(value, section, "PANELTYPENAME") < 0) {
            return false;
        }
        XmlUnescape(value);
        desc.Type.PanelTypeName = value;
        ReadInt(section, "PANELICON", desc.Type.PanelIcon);
        ReadColour(section, "TEXTCOLOR", desc.Type.TextColour);
        ReadColour(section, "BGCOLOR", desc.Type.BackgroundColour);
        ReadColour(section, "ICONTRANSPARENTCOLOR", desc.Type.IconTransparentColour);
    }
    // Keys are looked up inside their section because names repeat: PANELCONTROL is read here and
    // under INTERRUPTDIALOGOPTIONS, and POWERCONTROL for two dialogs.
    if (CXmlPlugin::GetXmlTagText(section, xml, "SUPPORTEDFUNCTIONS") >= 0) {
        XmlSupportedFunctions& f = desc.Functions;
        ReadInt(section, "SCHEDULE", f.Schedule);
        ReadInt(section, "PROGRAM", f.Program);
        ReadInt(section, "TELOP", f.Telop);
        ReadInt(section, "UPDATER", f.Updater);
        ReadInt(section, "POWERON", f.PowerOn);
        ReadInt(section, "POWEROFF", f.PowerOff);
        ReadInt(section, "REBOOT", f.Reboot);
        ReadInt(section, "PANELCONTROL", f.PanelControl);
        ReadInt(section, "PROGRAMCONTROL", f.ProgramControl);
        ReadInt(section, "PLAYINGINFO", f.PlayingInfo);
        ReadInt(section, "PANELSTATUS", f.PanelStatus);
        ReadInt(section, "SCREENCAPTURE", f.ScreenCapture);
        ReadInt(section, "PCSTATUS", f.PcStatus);
        ReadInt(section, "PANELSCHEDULE", f.PanelSchedule);
    }
    if (CXmlPlugin::GetXmlTagText(section, xml, "PANELDIALOGOPTIONS") >= 0) {
        XmlPanelDialogOptions& o = desc.PanelDialog;
        ReadInt(section, "NAME", o.Name);
        ReadInt(section, "HOSTNAME", o.HostName);
        ReadInt(section, "MACADDRESS", o.MacAddress);
        ReadInt(section, "USER", o.User);
        ReadInt(section, "PASSWORD", o.Password);
        ReadInt(section, "PORT", o.Port);
        ReadInt(section, "POWERCONTROL", o.PowerControl);
        ReadInt(section, "TIMESYNC", o.TimeSync);
        ReadInt(section, "COMMENT1", o.Comment1);
        ReadInt(section, "COMMENT2", o.Comment2);
        ReadInt(section, "COMMENT3", o.Comment3);
        ReadCustomField(section, "CUSTOM1", o.Custom1);
        ReadCustomField(section, "CUSTOM2", o.Custom2);
    }
    if (CXmlPlugin::GetXmlTagText(section, xml, "SCHEDULEDIALOGOPTIONS") >= 0) {
        ReadInt(section, "ADDMODE", desc.ScheduleDialog.AddMode);
        ReadInt(section, "POWERCONTROL", desc.ScheduleDialog.PowerControl);
    }
    if (CXmlPlugin::GetXmlTagText(section, xml, "INTERRUPTDIALOGOPTIONS") >= 0) {
        ReadInt(section, "PANELCONTROL", desc.InterruptDialog.PanelControl);
    }
    return true;
}

// Decides whether a deny list names this program. A line counts as a whole, trimmed and without
// regard to ASCII case: for "Manager", the lines "manager", "MANAGER.EXE" and "All" each deny,
// while "Manager2" does not.
bool IsPluginDenied(std::string_view denyText, std::string_view programName) {
    const std::string withExe = std::string(programName) + ".exe";
    bool denied = false;
    os::ForEachLine(denyText, [&](std::string_view text) {
        const std::string_view line = os::TrimWhiteSpace(text);
        // Once set, denied stays true whatever the later lines hold. An empty program name is kept
        // out of the comparisons, as it would equal a blank line; "All" still applies then.
        denied = denied || os::EqualsNoCaseAscii(line, "All") ||
                 (!programName.empty() && (os::EqualsNoCaseAscii(line, programName) ||
                                           os::EqualsNoCaseAscii(line, withExe)));
    });
    return denied;
}
