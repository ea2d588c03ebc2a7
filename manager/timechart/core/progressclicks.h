// The left click on a row of the distribution views (2, 6, 7 and 8): the
// status-bar text of the cell under the mouse and, for a pull viewer that is
// awaited or a failed distribution, the body of the message popup.
#pragma once

#include <string>

#include "os/datetime.h"

class CPanelStatus;

namespace timechart {

// Column codes of a list x (client x plus the horizontal scroll): 1 left of
// the row, 2 to 5 the box or the phases, 0 right of the cells.
int HitTestDeliveryColumn(int x);  // view 2: four phases of 220 px
int HitTestProgressColumn(int x);  // views 6-8: the 160 px box, three phases

struct CellClick {
    bool handled = false;  // false: codes 0 and 1 leave everything as it was
    std::string status;    // pane 177, one line unless an error message has breaks
    bool popup = false;
    std::string popupBody;
};

// The schedule section's phases (view 2).
CellClick DeliveryStatusClick(const CPanelStatus& panel, int column, const os::DateTime& now);
// The break-in program, scroll message or viewer update section (views 6-8).
CellClick ProgressClick(int viewMode, const CPanelStatus& panel, int column,
                        const os::DateTime& now);

}  // namespace timechart
