// Under a Japanese locale the chart's texts come from its own catalog, which
// the view loads beside the program's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/frame.h>
#include <wx/translation.h>

#include <cstdlib>

#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/ui/timechartformview.h"
#include "shared/gui/i18n.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

TEST(TimeChartJapaneseTest, TextsFromTheChartsCatalog) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    InitProgramTranslations("Marvik");
    CMarvikDocModel doc;
    doc.SetDataFolder(dir.Path());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "ja");
    auto* view = new CTimeChartFormView(frame, doc);
    EXPECT_EQ(timechart::Text(timechart::IDS_PANEL_NAME), "パネル名");
    EXPECT_EQ(timechart::FormatText(timechart::IDS_CHART_COUNTS, {"12", "3"}),
              "パネル数 12 （3 選択中）");
    frame->Show();
    guitest::Pump(200);
    guitest::SaveScreenshot(frame, "tc-japanese");
    (void)view;
    frame->Destroy();
    guitest::Pump(50);
    wxTranslations::Set(nullptr);
    unsetenv("LC_ALL");
    EXPECT_EQ(timechart::Text(timechart::IDS_PANEL_NAME), "Panel Name");
}

}  // namespace
