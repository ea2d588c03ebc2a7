// CPurge: removes what nothing refers to any more: package folders of ended
// distributions (work folder and the distribution folder's "archive"),
// retrieved log folders beyond the ten newest per panel, the results of
// earlier watches, store entries that no panel holds, ViewerInfo.db rows of
// viewers that are gone. The program object CMarvikProgram owns the one
// instance (Purge()) and runs it:
//   - PurgeInvalidData once during the initial load (each step on the
//     splash window when there is one);
//   - DeleteInvalidFiles also every 24 hours (the main window's timer asks
//     the program);
//   - DropMissingAssignments before the assignments are used;
//   - ClearPluginSchedule for the time chart's clear action.
//
//   marvik::CPurge purge(model);
//   purge.SetSplash(splash);       // null: silent
//   purge.SetHostsTable(hostsCsv); // a table that exists but cannot be read
//                                  // stops every deletion that it would steer
//   purge.PurgeInvalidData();
//
// Old dated log folders go to the work folder's "_TRASH" first; the purge
// ends by deleting that folder on a worker thread of its own (it gets a copy
// of the path, nothing else). What the file clean-up deletes is moved into
// one folder of the trash at once and deleted on such a worker too.
// Everything else runs on the user-interface thread.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "manager/core/initialload.h"

class CMarvikDocModel;
class CPanelStatus;

namespace marvik {

class CPurge {
public:
    // The days after which ViewerInfo.db rows count as old, unless the
    // program's settings file says otherwise.
    static constexpr int kDefaultIpTableExpiration = 14;
    // Dated log folders kept per panel.
    static constexpr int kKeptLogFolders = 10;

    explicit CPurge(CMarvikDocModel& doc);
    ~CPurge();  // waits for the trash deletion
    CPurge(const CPurge&) = delete;
    CPurge& operator=(const CPurge&) = delete;

    void SetSplash(CLoadSplash* splash) { m_splash = splash; }
    void SetHostsTable(std::string hostsCsv) { m_hostsCsv = std::move(hostsCsv); }
    // The program's settings file ("IpTableExpiration" of [ViewerInfoDB]);
    // by default <data folder>/Marvik.ini.
    void SetProgramIni(std::string iniPath) { m_programIni = std::move(iniPath); }

    void PurgeInvalidData();
    void DeleteInvalidFiles();
    void DropMissingAssignments();
    void ClearPluginSchedule(CPanelStatus* panel);

    // The work folder's trash, made when missing.
    std::string TrashFolder() const;
    // Waits until the deletions on worker threads (if any were started) have
    // ended.
    void WaitForTrashDeletion();

    // Whether the first 15 characters of a folder name, without the hyphen,
    // are 14 digits of a nonzero number; that number orders the folders.
    static bool DatedFolderNumber(const std::string& name, uint64_t* number);

    // The splash texts of the purge's steps (string numbers and English).
    static const std::vector<LoadText>& SplashTexts();

private:
    // The step's text (one of SplashTexts) on the splash, when there is one.
    void Splash(int id);
    // True when the panel table exists but cannot be read: the panel
    // records are then not the operator's panels (logged).
    bool PanelTableUnreadable() const;
    class DeletionBatch;
    // DeleteInvalidFiles' steps once the panel table has been checked.
    void DeleteUnusedFiles();
    void DeletePackageFolders(DeletionBatch& batch);
    void DeleteRetrievedFiles(DeletionBatch& batch);
    // Deletes the folder below root on a worker thread of its own (given
    // copies of the paths), after the worker started before it has ended.
    void DeleteInWorker(const std::string& folder, const std::string& root);
    void MoveToTrashAndRemake(const char* name);
    void PurgeStoreEntries();
    void PurgeViewerInfo();

    CMarvikDocModel& m_doc;
    CLoadSplash* m_splash = nullptr;
    std::string m_hostsCsv;
    std::string m_programIni;
    std::thread m_trashDeletion;
};

}  // namespace marvik
