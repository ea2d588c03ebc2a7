/*
 * Runs the manager's start-up load and its later refresh as fixed sequences of calls on the
 * document, the site and the distribution operations. RunInitialLoad loads the plug-ins, lets
 * LoadPanelsAndGroups check the panel table against them, builds the tree, then reads the state
 * and settings files and brings the request states up to date. The order matters: the table check
 * needs the plug-ins, and the panel records need the tree. RefreshAllData repeats the reload and
 * refresh part for a document already loaded.
 */
#include "manager/core/initialload.h"
#include "manager/core/prompttexts.h"

#include <cstring>

#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace marvik {

namespace {

// Without a splash window the load runs the same way, only silently.
void Announce(CLoadSplash* splash, const LoadText& text) {
    if (splash) {
        splash->SetText(text.id, text.text);
    }
}

// The plug-in IDs of the table's panels that no installed plug-in has, in
// the order met walking the table from its last panel.
std::vector<std::string> MissingPluginIds(CMarvikDocModel& doc, QVXDB_HANDLE table) {
    std::vector<std::string> ids;
    for (int i = QVXDB_GetHostCount(table) - 1; i >= 0; --i) {
        QVXDB_HOST_DATA record{};
        if (!QVXDB_GetHost(table, i, &record)) {
            continue;
        }
        std::string id = FieldText(record.PluginId, sizeof record.PluginId);
        if (id.empty()) {
            continue;
        }
        PanelPlugins found = doc.FindPlugins(id);
        // One plug-in of the three kinds is enough for the panel to count as supported.
        if (found.Pull || found.Xml || found.Full) {
            continue;
        }
        // Several panels can share a missing plug-in; each ID is listed once so that the question
        // does not repeat it.
        bool listed = false;
        for (const std::string& known : ids) {
            listed = listed || known == id;
        }
        if (!listed) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Hosts.csv.N with the smallest N from 1 that names no file.
std::string BackupPath(const std::string& hostsCsv) {
    for (int n = 1;; ++n) {
        // A name held by a symbolic link counts as taken too. With Hosts.csv.1 and Hosts.csv.2
        // present, the result is Hosts.csv.3.
        std::string path = hostsCsv + "." + std::to_string(n);
        if (!os::PathExists(path) && !os::IsSymlink(path)) {
            return path;
        }
    }
}

}  // namespace

bool LoadPanelsAndGroups(CMarvikDocModel& doc, const std::string& hostsCsv) {
    if (!os::IsRegularFile(hostsCsv)) {
        return true;
    }
    QVXDB_Lock();
    QVXDB_HANDLE table = QVXDB_OpenHostTable(hostsCsv.c_str());
    if (!table) {
        QVXDB_Unlock();
        theLog().Error("[LoadPanelsAndGroups] cannot read " + hostsCsv);
        return true;
    }
    std::vector<std::string> ids = MissingPluginIds(doc, table);
    QVXDB_CloseHostTable(table);
    QVXDB_Unlock();
    if (ids.empty()) {
        return true;
    }
    std::string names;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Builds one line for the question: the IDs A and B give "  A / B".
        names += (i == 0 ? "  " : " / ") + ids[i];
    }
    if (doc.Prompt().Ask(PromptRequest(kMissingPluginQuestion, {names})) != prompt::Answer::Yes) {
        doc.Prompt().Ask(PromptRequest(kTerminateMessage));
        return false;
    }

    // The table may have changed while the operator read the question.
    QVXDB_Lock();
    table = QVXDB_OpenHostTable(hostsCsv.c_str());
    if (!table) {
        QVXDB_Unlock();
        theLog().Error("[LoadPanelsAndGroups] cannot read " + hostsCsv);
        return true;
    }
    bool ok = true;
    // If the second reading finds nothing missing any more, neither a backup nor a new table is
    // written.
    if (!MissingPluginIds(doc, table).empty()) {
        // The backup is written from the table before any row is deleted, so it holds the panels
        // about to go. A failure clears `ok`, which skips both the deletions and the save below.
        ok = QVXDB_SaveHostTable(table, BackupPath(hostsCsv).c_str()) != 0;
        if (!ok) {
            // Without the backup the panels are not deleted.
            theLog().Error("[LoadPanelsAndGroups] cannot save the backup of " + hostsCsv);
        }
        // Runs from the last row down, so that deleting row i does not move the rows still to be
        // visited.
        for (int i = QVXDB_GetHostCount(table) - 1; ok && i >= 0; --i) {
            QVXDB_HOST_DATA record{};
            if (!QVXDB_GetHost(table, i, &record)) {
                continue;
            }
            std::string id = FieldText(record.PluginId, sizeof record.PluginId);
            PanelPlugins found = doc.FindPlugins(id);
            // A record without a plug-in ID is kept, just as MissingPluginIds leaves it out of the
            // question; the operator agreed only to the IDs shown.
            if (!id.empty() && !found.Pull && !found.Xml && !found.Full) {
                QVXDB_DeleteHost(table, i);
            }
        }
        if (ok && !QVXDB_SaveHostTable(table, hostsCsv.c_str())) {
            theLog().Error("[LoadPanelsAndGroups] cannot save " + hostsCsv);
        }
    }
    QVXDB_CloseHostTable(table);
    QVXDB_Unlock();
    return true;
}

bool CreateWorkFolders(const std::string& workFolder) {
    static const char* const kSubFolders[] = {"schedule",   "interrupt", "telop",      "updater",
                                              "panelwatch", "export",    "fromviewer", "Files"};
    bool ok = CreateFolderPath(workFolder) == os::S_OK;
    for (const char* name : kSubFolders) {
        // The call stands before "&& ok", so the remaining folders are still tried after one has
        // failed.
        ok = CreateFolderPath(os::JoinPath(workFolder, name)) == os::S_OK && ok;
    }
    return ok;
}

void SyncDocumentPanels(CMarvikDocModel& doc, CDocOperations& ops,
                        const std::vector<CPanelItem*>& panels) {
    doc.RebuildPanels(panels);
    ops.RefreshReserveStatus();
    doc.RequestQueue.FlushDeleteReserve(0);
}

InitialLoadResult RunInitialLoad(CMarvikDocModel& doc, CInitialLoadSite& site, CLoadSplash* splash,
                                 CDocOperations* ops, const std::string& hostsCsv) {
    // The base class has empty methods, so with a null `ops` the steps below run without further
    // null tests.
    CDocOperations none;
    CDocOperations& operations = ops ? *ops : none;
    InitialLoadResult result;

    Announce(splash, kLoadingPlugins);
    // LoadPlugins comes first because the table check asks the document which plug-ins are
    // installed; if it fails, the check and its question are skipped.
    if (!doc.LoadPlugins() || !LoadPanelsAndGroups(doc, hostsCsv)) {
        site.PostCloseMainWindow();
        result.stopped = true;
        return result;
    }

    Announce(splash, kLoadingPanels);
    site.BuildTree();

    Announce(splash, kLoadingSchedule);
    doc.LoadScheduleCsv();
    // Needs both the tree from BuildTree, which supplies the panels, and the schedule data just
    // read.
    SyncDocumentPanels(doc, operations, site.TreePanels());

    Announce(splash, kLoadingInterrupt);
    doc.LoadInterruptCsv();
    Announce(splash, kLoadingTelop);
    doc.LoadTelopCsv();
    Announce(splash, kLoadingUpdater);
    doc.LoadUpdaterCsv();
    Announce(splash, kLoadingWatch);
    doc.LoadWatchCsv();
    Announce(splash, kLoadingWatchPull);
    doc.LoadWatchPullCsv();
    doc.LoadControlPullCsv();
    doc.LoadGetCabPullCsv();
    // From here on the state files hold what was read: closing saves them.
    result.completed = true;

    Announce(splash, kLoadingNetworkSettings);
    doc.LoadFtpCsv();
    doc.LoadHttpdCsv();
    // Comes after LoadHttpdCsv, which reads the AutoStart setting; a server that is already
    // running is left alone.
    if (doc.HttpdSettings.AutoStart && !site.HttpServerRunning()) {
        site.RestartHttpServer();
    }

    Announce(splash, kDeletingData);
    operations.PurgeInvalidData();

    Announce(splash, kLoadingNetworkStatus);
    // The state as loaded is on disk before any deletion reaches the
    // distribution store, so a crash in between loses no request.
    doc.SaveAllStateFiles();
    // Each kind of request is refreshed before its deletions are flushed. The flushes pass
    // kNoNotice, and one NotifyReserveChanged follows after all three.
    operations.RefreshReserveStatus();
    doc.RequestQueue.FlushDeleteReserve(CMessageQueue::kNoNotice);
    operations.RefreshInterruptStatus();
    doc.RequestQueue.FlushDeleteInterrupt(CMessageQueue::kNoNotice);
    operations.RefreshCommandStatus();
    doc.RequestQueue.FlushDeleteCommand(CMessageQueue::kNoNotice);
    doc.RequestQueue.NotifyReserveChanged(0);

    site.SelectRoot();
    doc.ClearUnsupportedSections();
    doc.RefreshAllNextAccessTimes();
    site.CollapseTopLevel();
    // The test for more than zero also passes over -1, the answer when the number cannot be told.
    if (site.PendingAcceptanceCount() > 0) {
        site.PostShowAcceptanceList();
    }
    return result;
}

void RefreshAllData(CMarvikDocModel& doc, CDocOperations* ops) {
    CDocOperations none;
    CDocOperations& operations = ops ? *ops : none;
    doc.ReloadAllScheduleInfos();
    doc.ReloadAllTimetableInfos();
    operations.DropMissingAssignments();
    // Saved once before the refreshes and flushes, so the reloaded state is on disk before
    // deletions go out, and again at the end to keep what the refreshes changed.
    doc.SaveAllStateFiles();
    operations.RefreshReserveStatus();
    operations.RefreshInterruptStatus();
    operations.RefreshCommandStatus();
    doc.RequestQueue.FlushDeleteReserve(CMessageQueue::kNoNotice);
    doc.RequestQueue.FlushDeleteInterrupt(CMessageQueue::kNoNotice);
    doc.RequestQueue.FlushDeleteCommand(CMessageQueue::kNoNotice);
    doc.RequestQueue.NotifyReserveChanged(0);
    doc.SaveAllStateFiles();
}

}  // namespace marvik
