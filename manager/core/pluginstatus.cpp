/*
 * Carries a distribution's progress between a plug-in's status record and the panel's schedule
 * section. Writing touches only what the record's mask selects and keeps the rest of the section,
 * so a plug-in can report one step at a time. Reading rebuilds a whole record from the section's
 * flags, dates and message. Both site methods look the panel up by host key first and answer 0
 * when there is none, 1 otherwise.
 */
#include "manager/core/pluginstatus.h"

#include <cstring>

#include "manager/core/marvikdocmodel.h"
#include "os/text.h"

namespace {

// Phase dates 1 to 4 of a (const or not) section.
template <typename Section>
auto* PhaseDate(Section& section, int phase) {
    switch (phase) {
        case 0:
            return &section.RequestDate;
        case 1:
            return &section.DistributeDate;
        case 2:
            return &section.StartDate;
        default:
            return &section.EndDate;
    }
}

void SetPhase(CScheduleSection& section, int phase, const PluginPhaseDate& date) {
    *PhaseDate(section, phase) =
        os::DateTime(date.Year, date.Month, date.Day, date.Hour, date.Minute, 0);
}

void FillPhase(PluginPhaseDate& out, const os::DateTime& date) {
    // A phase's flag can be set while its date is invalid; the -1 fields keep that case apart from
    // the 1900 date of a phase whose flag is not set.
    if (!date.IsValid()) {
        out = PluginPhaseDate{-1, -1, -1, -1, -1};
        return;
    }
    out = PluginPhaseDate{date.Year(), date.Month(), date.Day(), date.Hour(), date.Minute()};
}

}  // namespace

void ApplyPluginScheduleStatus(CScheduleSection& section, const PluginScheduleStatus& status) {
    // Phase bits and section flags share their values.
    static_assert(PLUGIN_STATUS_PHASE1 == DIST_FLAG_REQUESTED &&
                  PLUGIN_STATUS_PHASE2 == DIST_FLAG_SCHEDULED &&
                  PLUGIN_STATUS_PHASE3 == DIST_FLAG_STARTED &&
                  PLUGIN_STATUS_PHASE4 == DIST_FLAG_FINISHED);
    // One index picks the mask bit, the flag and the date together: index 2 is bit 4, the start
    // date. Flags are only added here, so phases reported earlier stay.
    for (int phase = 0; phase < 3; ++phase) {
        const uint32_t bit = 1u << phase;
        if (status.Mask & bit) {
            SetPhase(section, phase, status.Phase[phase]);
            section.Flags |= int(bit);
        }
    }
    if (status.Mask & PLUGIN_STATUS_PHASE4) {
        SetPhase(section, 3, status.Phase[3]);
        section.Flags |= DIST_FLAG_FINISHED;
        section.Flags &= ~DIST_FLAG_ERROR;
    }
    // Must follow phase 4 so that the result has the last word: a record with phase 4 and Result 1
    // keeps its new end date but ends with the error flag set and the finished flag cleared.
    if (status.Mask & PLUGIN_STATUS_RESULT) {
        if (status.Result != 0) {
            section.Flags |= DIST_FLAG_ERROR;
            section.Flags &= ~DIST_FLAG_FINISHED;
        } else {
            section.Flags &= ~DIST_FLAG_ERROR;
        }
    }
    if (status.Mask & PLUGIN_STATUS_MESSAGE) {
        // The array may be full without a terminating zero; strnlen then stops at its end.
        section.Message.assign(status.Message, strnlen(status.Message, sizeof status.Message));
    }
}

void ReadPluginScheduleStatus(const CScheduleSection& section, PluginScheduleStatus& status) {
    // The zeros also end the message copied below and leave Result at 0 for a success.
    std::memset(&status, 0, sizeof status);
    const PluginPhaseDate none{1900, 1, 1, 0, 0};
    for (int phase = 0; phase < 3; ++phase) {
        const int bit = 1 << phase;
        if (section.Flags & bit) {
            status.Mask |= uint32_t(bit);
            FillPhase(status.Phase[phase], *PhaseDate(section, phase));
        } else {
            status.Phase[phase] = none;
        }
    }
    // A failure clears the finished flag, so the error flag alone must also report the end date.
    if (section.Flags & (DIST_FLAG_FINISHED | DIST_FLAG_ERROR)) {
        status.Mask |= PLUGIN_STATUS_PHASE4;
        FillPhase(status.Phase[3], section.EndDate);
    } else {
        status.Phase[3] = none;
    }
    if (section.Flags & DIST_FLAG_ERROR) {
        status.Mask |= PLUGIN_STATUS_RESULT;
        status.Result = 1;
        const size_t length = os::Utf8CutLength(section.Message, sizeof status.Message - 1);
        std::memcpy(status.Message, section.Message.data(), length);
    } else if (section.Flags & DIST_FLAG_FINISHED) {
        status.Mask |= PLUGIN_STATUS_RESULT;
    }
}

int CPanelStatusSite::SetScheduleStatus(const std::string& hostKey,
                                        const PluginScheduleStatus& status) {
    CPanelStatus* panel = m_model.FindPanel(hostKey);
    if (!panel) {
        return 0;
    }
    ApplyPluginScheduleStatus(panel->Schedule, status);
    m_model.Chart().RestartRefreshTimer();
    m_model.Chart().RedrawPanelRow(panel);
    return 1;
}

int CPanelStatusSite::GetScheduleStatus(const std::string& hostKey, PluginScheduleStatus& status) {
    const CPanelStatus* panel = m_model.FindPanel(hostKey);
    if (!panel) {
        return 0;
    }
    ReadPluginScheduleStatus(panel->Schedule, status);
    return 1;
}
