/*
 * Supplies one shared, stateless chart object, built on the first call, so callers need no null
 * test.
 */
#include "manager/core/chartservices.h"

namespace {

class CNullChartServices : public CChartServices {
public:
    void RedrawPanelRow(CPanelStatus*) override {}
    void RestartRefreshTimer() override {}
};

}  // namespace

CChartServices& NullChartServices() {
    static CNullChartServices services;
    return services;
}
