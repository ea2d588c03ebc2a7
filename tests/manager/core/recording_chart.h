// A CChartServices for tests: records each call as a line, with the panel's
// host key where the call names a panel.
#pragma once

#include <string>
#include <vector>

#include "manager/core/chartservices.h"
#include "manager/core/panelstatus.h"

class RecordingChart : public CChartServices {
public:
    void RedrawPanelRow(CPanelStatus* panel) override {
        calls.push_back("RedrawPanelRow " + (panel ? panel->HostKey : std::string("(null)")));
    }
    void RestartRefreshTimer() override { calls.push_back("RestartRefreshTimer"); }
    int GetViewMode() const override { return viewMode; }
    void OnTimerPanelWatchPull() override { calls.push_back("OnTimerPanelWatchPull"); }

    int viewMode = 0;
    std::vector<std::string> calls;
};
