// A manager document of push panels ("Panel <i>", host keys 10.1.x.y) on a
// private data folder, with the distribution store open, for the benchmarks
// of the status pass. Point the environment at a private folder first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace benchsupport {

struct PushDocument {
    fakes::ScopedStore store;
    testsupport::TempFolder folder;
    std::vector<std::unique_ptr<CPanelItem>> items;
    CMarvikDocModel model;
    int panels;

    explicit PushDocument(int count) : panels(count) {
        model.SetDataFolder(folder.Path());
        model.SetWorkFolder(folder / "Marvik");
        CreateFolderPath(folder / "Marvik");
        std::vector<CPanelItem*> list;
        for (int i = 0; i < panels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->Name = "Panel " + std::to_string(i);
            item->HostKey = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            list.push_back(item.get());
            items.push_back(std::move(item));
        }
        model.RebuildPanels(list);
    }
    CPanelStatus& Panel(int i) { return *model.GetPanel(size_t(i)); }
};

}  // namespace benchsupport
