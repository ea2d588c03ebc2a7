// The schedule status that full-kind plug-ins write and read for their
// panels through the host callbacks PluginSetScheduleStatus and
// PluginGetScheduleStatus: the rules between a plug-in's status record and a
// panel's schedule section, and the manager's status site that finds the
// panel by host key and has the chart repaint it. The document model owns
// the site and sets it when it loads the plug-ins.
#pragma once

#include <string>

#include "manager/core/panelstatus.h"
#include "pluginhost/hostcallbacks.h"

class CMarvikDocModel;

// Applies the fields the record's mask selects: phase dates 1 to 4 set the
// section's request, distribution, start and end dates (seconds 0; an
// impossible date is stored invalid) and add the section flag of the same
// bit; phase date 4 also clears the error flag; the result sets or clears
// the error flag (a failure clears the finished flag); the message replaces
// the section's message.
void ApplyPluginScheduleStatus(CScheduleSection& section, const PluginScheduleStatus& status);

// Fills the whole record from the section: a date's bit and fields when its
// flag is set (-1 fields for an invalid date), 1900-01-01 00:00 otherwise;
// the result and message when the section ended in an error (message cut to
// 255 bytes) or succeeded.
void ReadPluginScheduleStatus(const CScheduleSection& section, PluginScheduleStatus& status);

class CPanelStatusSite : public CPluginStatusSite {
public:
    explicit CPanelStatusSite(CMarvikDocModel& model) : m_model(model) {}
    // Applies the record to the panel's schedule section, restarts the
    // chart's refresh timer and repaints the panel's row. Nothing is saved.
    int SetScheduleStatus(const std::string& hostKey, const PluginScheduleStatus& status) override;
    int GetScheduleStatus(const std::string& hostKey, PluginScheduleStatus& status) override;

private:
    CMarvikDocModel& m_model;
};
