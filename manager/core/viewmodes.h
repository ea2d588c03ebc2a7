// The main view's view modes (CChartServices::GetViewMode), numbered as the
// manager stores them.
#pragma once

constexpr int VIEWMODE_SCHEDULE = 1;
constexpr int VIEWMODE_DELIVERY_STATUS = 2;
constexpr int VIEWMODE_PANEL_INFO = 3;
constexpr int VIEWMODE_STATUS_LIST = 4;
constexpr int VIEWMODE_STATUS_THUMBNAIL = 5;
constexpr int VIEWMODE_INTERRUPT = 6;
constexpr int VIEWMODE_TELOP = 7;
constexpr int VIEWMODE_UPDATER = 8;
constexpr int VIEWMODE_PANEL_SCHEDULE = 9;
