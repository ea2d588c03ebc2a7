#include "manager/core/distdialogs.h"

#include <algorithm>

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

os::DateTime StepCalendarDay(const os::DateTime& day, int days, int months) {
    const os::DateTime from = ClampCalendarDate(day).Date();
    // Steps past the calendars' years end at their edge anyway.
    const long long lowest = (FirstCalendarDate().Year() - 1) * 12LL;
    const long long highest = (LastCalendarDate().Year() + 1) * 12LL + 11;
    const long long index =
        std::clamp(from.Year() * 12LL + (from.Month() - 1) + months, lowest, highest);
    const int year = int(index / 12);
    const int month = int(index % 12) + 1;
    int d = from.Day();
    while (d > 28 && !os::IsValidCivilDate(year, month, d)) {
        --d;
    }
    const int span = std::clamp(days, -100000, 100000);
    return ClampCalendarDate(os::DateTime(year, month, d).AddDays(span)).Date();
}

os::DateTime ParseCalendarDay(std::string_view text) {
    std::vector<long> numbers;
    bool inNumber = false;
    for (size_t i = 0; i < text.size();) {
        int digit = -1;
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c == 0xEF && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0xBC &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
                   static_cast<unsigned char>(text[i + 2]) <= 0x99) {
            // U+FF10..U+FF19, what a Japanese input method types.
            digit = static_cast<unsigned char>(text[i + 2]) - 0x90;
            length = 3;
        }
        if (digit >= 0) {
            if (!inNumber) {
                numbers.push_back(0);
            }
            // Five digits already make no calendar year.
            numbers.back() = std::min(numbers.back() * 10 + digit, 99999L);
        }
        inNumber = digit >= 0;
        i += length;
    }
    if (numbers.size() != 3) {
        return os::DateTime::Invalid();
    }
    return os::DateTime(int(numbers[0]), int(numbers[1]), int(numbers[2]));
}

}  // namespace marvik
