#include "manager/core/distdialogs.h"

#include "pluginhost/xmlplugin.h"

namespace marvik {

DistributionControls InitDistribution(DistributionOptions& o, bool pullMode,
                                      const XmlScheduleDialogOptions* plugin) {
    DistributionControls c;
    if (pullMode) {
        // Pull viewers fetch what is waiting: never "now", never woken up.
        o.timing = 1;
        c.nowEnabled = false;
        c.pullText = true;
        c.powerOnEnabled = false;
    }
    if (plugin) {
        if (plugin->PowerControl == 0) {
            c.powerOnEnabled = false;
            c.powerOffEnabled = false;
        }
        if (plugin->AddMode == 0) {
            c.mergeEnabled = false;
        }
        // Plug-in terminals always receive whole contents.
        o.differenceOnly = 0;
        c.differenceEnabled = false;
    }
    c.contentOptionsShown = o.hideContentOptions == 0;
    c.dateEnabled = DateControlsEnabled(o.timing);
    return c;
}

InterruptControls InitInterrupt(int& differenceOnly, const XmlInterruptDialogOptions* plugin) {
    InterruptControls c;
    if (plugin) {
        if (plugin->PanelControl == 0) {
            c.panelControlEnabled = false;
        }
        differenceOnly = 0;
        c.differenceEnabled = false;
    }
    return c;
}

int64_t InterruptDurationSeconds(int hours, int minutes) {
    return (int64_t(hours) * 60 + minutes) * 60;
}

std::vector<InputSourceEntry> InputSourceEntries(const std::string& inputText,
                                                 const std::string& tvText) {
    std::vector<InputSourceEntry> entries;
    for (int i = 1; i <= 15; ++i) {
        entries.push_back({inputText + " " + std::to_string(i), i});
    }
    entries.push_back({tvText, kInputSourceTv});
    return entries;
}

int InputSourceIndex(int source) {
    if (source >= 1 && source <= 15) {
        return source - 1;
    }
    return source == kInputSourceTv ? 15 : -1;
}

int InputSourceAt(int index) {
    if (index >= 0 && index < 15) {
        return index + 1;
    }
    return index == 15 ? kInputSourceTv : 1;
}

os::DateTime FirstCalendarDate() {
    return os::DateTime(2005, 1, 1);
}

os::DateTime LastCalendarDate() {
    return os::DateTime(2035, 12, 31, 23, 59, 59);
}

os::DateTime ClampCalendarDate(const os::DateTime& date) {
    if (!date.IsValid() || date < FirstCalendarDate()) {
        return FirstCalendarDate();
    }
    return date > LastCalendarDate() ? LastCalendarDate().Date() : date;
}

}  // namespace marvik
