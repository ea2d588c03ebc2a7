// A new distribution folder for the HTTP server: the pull viewers' requests
// name files of the old folder, so every pull panel's distributions and
// commands are cancelled and its sections reset; push panels keep theirs.
// The Options sheet runs it when it closes with OK after a folder was
// chosen (also the one already set), never on Cancel.
//
//   marvik::ApplyDistributionFolderChange(model, [&] { chart.Repaint(); });
#pragma once

#include <functional>

class CMarvikDocModel;

namespace marvik {

// Queues a cancel of every request a pull panel holds and resets its
// sections (a requested schedule goes back to assigned). Nothing is flushed.
// Answers the number of pull panels.
int ResetPullPanelsForNewFolder(CMarvikDocModel& doc);

// The whole change: the resets, the chart repaint, message 617, the notice
// to `Ferrow` (when it runs) and the distribution store reopened; then the
// queued cancels are flushed.
void ApplyDistributionFolderChange(CMarvikDocModel& doc, const std::function<void()>& repaintChart);

}  // namespace marvik
