// The time chart's window seams with nothing behind them, for benchmarks
// that drive the chart's model without a main view, a timer or a viewer
// database.
#pragma once

#include <array>
#include <string>

#include "manager/core/viewmodes.h"
#include "manager/timechart/core/seams.h"

namespace timechart::bench {

struct HeadlessMain : MainWindow {
    int mode = VIEWMODE_SCHEDULE;
    int ViewMode() const override { return mode; }
    void UpdateButtonStates() override {}
    bool ShowDayInHourlyScale(const os::DateTime&) override { return true; }
    bool OnScaleDaily() override { return true; }
    bool ShowPreviousDay() override { return true; }
    bool ShowNextDay() override { return true; }
    void SetStatusPaneText(int, const std::string&) override {}
};

struct NoTimer : RefreshTimer {
    void Start(int) override {}
    void Stop() override {}
};

struct NoViewers : ViewerInfo {
    bool GetIPAddress(const std::string&, std::array<int, 4>&, os::DateTime&) override {
        return false;
    }
    bool GetNextAccessTime(const std::string&, os::DateTime&, int&) override { return false; }
};

}  // namespace timechart::bench
