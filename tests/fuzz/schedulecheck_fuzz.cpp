// Fuzzes the ZUNA plug-in's schedule check. The input is split at NUL bytes:
// the first part is the schedule description the host's schedule callback
// writes, part n the description of program "n" (served once). The whole
// check runs with files in a private Temp folder and a prompt that answers
// No and Yes in turn; the rules also run on the parts directly. Besides crashes, hangs and
// leaks, it stops when a list walk by offsets finds other elements than the
// walk that erases the text in front of each found element.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzsupport.h"
#include "plugin-ftppush/schedulecheck.h"
#include "pluginhost/xmltags.h"

namespace {

// The walks compared per list: the walk that erases the text in front of
// each element copies the rest of the list for every one, so past a few the
// comparison would cost the square of the input.
constexpr size_t kComparedElements = 64;

std::vector<std::string> g_parts;
std::vector<bool> g_served;

int ServePart(size_t index, const char* outputPath) {
    if (index >= g_parts.size()) {
        return 0;
    }
    std::ofstream(outputPath, std::ios::binary) << g_parts[index];
    return 1;
}

int GetScheduleData(const char*, int, int, const char* outputPath) {
    return ServePart(0, outputPath);
}

int GetProgramData(const char* name, const char* outputPath) {
    const std::string id = name;
    if (id.empty() || id.size() > 3 || id.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    // Each program is served once, as by a host that lost the file after
    // it: a list naming one program over and over would otherwise check the
    // same part once per name, the square of the input.
    const size_t index = size_t(std::stoi(id));
    if (index < g_served.size() && g_served[index]) {
        return 0;
    }
    if (index < g_served.size()) {
        g_served[index] = true;
    }
    return ServePart(index, outputPath);
}

void CompareWalks(std::string_view text, const char* tag) {
    std::vector<std::string> byOffsets;
    ForEachXmlElement(text, tag, [&](std::string_view e) {
        byOffsets.emplace_back(e);
        return byOffsets.size() < kComparedElements;
    });
    std::vector<std::string> byErasing;
    std::string rest(text);
    std::string element;
    for (int position; byErasing.size() < kComparedElements &&
                       (position = GetXmlTagText(element, rest, tag)) >= 0;) {
        byErasing.push_back(element);
        rest.erase(0, size_t(position) + 1);
    }
    if (byOffsets != byErasing) {
        fuzzsupport::Die("the list walks differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("schedulecheck");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    g_parts.clear();
    size_t start = 0;
    while (start <= input.size() && g_parts.size() < 16) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        g_parts.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    g_served.assign(g_parts.size(), false);

    int asked = 0;
    const ScheduleCheckHost host{fuzzsupport::Folder(), &GetScheduleData, &GetProgramData,
                                 [&asked](unsigned, const std::string&, const std::string&) {
                                     return ++asked % 2 ? PLUGIN_IDNO : PLUGIN_IDYES;
                                 }};
    ValidateSchedule(host, "fuzz.sch");

    ScheduleCounters counters;
    CheckScheduleRules(g_parts[0], counters);
    for (const std::string& part : g_parts) {
        CheckProgramXml(part, counters);
    }
    for (const char* tag : {"TIMETABLEITEM", "ID", "PLAYITEM"}) {
        CompareWalks(g_parts[0], tag);
    }
    return 0;
}
