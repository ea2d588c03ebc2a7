// The reports other programs ask the manager for: the six status XML
// exports (MRVKCTRL:PUT), the three status HTML reports (MRVKCTRL:SCHEDULE)
// and the panel alert summary (PANELALERT:). Each walks the document's
// panel array in array order and streams its file through ExportFile, so a
// failure keeps the previous file. The paths arrive already checked by the
// main frame's request policy.
#pragma once

#include <string>

#include "manager/core/requests.h"
#include "manager/timechart/core/seams.h"
#include "os/datetime.h"

class CPanelItem;
class CPanelStatus;
struct CGeneralSettings;

namespace timechart {

class StatusExports {
public:
    StatusExports(DocumentOps& doc, ViewerInfo& viewers, const CGeneralSettings& settings)
        : m_doc(doc), m_viewers(viewers), m_settings(settings) {}

    // True when the file was written whole and replaced the old one.
    bool ExportScheduleStatusXml(const std::string& path);
    bool ExportProgramStatusXml(const std::string& path);
    bool ExportTelopStatusXml(const std::string& path);
    bool ExportUpdaterStatusXml(const std::string& path);
    bool ExportPanelStatusXml(const std::string& path);
    bool ExportBasicInfoXml(const std::string& path);
    bool ExportScheduleStatusHtml(const std::string& path);
    bool ExportProgramStatusHtml(const std::string& path);
    bool ExportPanelStatusHtml(const std::string& path);
    bool WritePanelAlertSummary(const std::string& path);

    // The request kinds: PUT writes every kind, SCHEDULE the schedule,
    // program and panel status reports (other kinds write nothing).
    bool ExportStatusXml(requests::ReportKind kind, const std::string& path);
    bool ExportStatusHtml(requests::ReportKind kind, const std::string& path);

private:
    enum class Section { Schedule, Program, Telop, Updater };
    bool DistributionXml(Section section, const std::string& path);
    bool DistributionHtml(Section section, const std::string& path);

    DocumentOps& m_doc;
    ViewerInfo& m_viewers;
    const CGeneralSettings& m_settings;
};

// "PULL" for a pull panel, "PLUGIN" for an xml- or full-kind one, else "PUSH".
const char* PanelTypeWord(const CPanelStatus& panel);
// The STATUS word of a distribution section from its progress flags;
// `assigned` is the kind's ASSIGNED condition when the flags are 0.
const char* DistributionStatusWord(int flags, bool assigned);
// "/outer/inner" for a panel in groups, "" at the top level or without item.
std::string GroupPathOf(const CPanelItem* item);
// "%Y/%m/%d %H:%M" of a valid date of the year 2000 or later, else "".
std::string ExportDate(const os::DateTime& date, const char* format = "%Y/%m/%d %H:%M");

}  // namespace timechart
