#pragma once
// Joins the directory watcher and the queue window to the main window: the
// watcher reports through the main window's status label and check mark and
// feeds its queue; the queue window reads that queue and the processing
// totals; every sort of the queue refreshes an open queue window. Made once
// the main window exists and kept for as long as it lives.

#include "queue/DirectoryWatcher.h"
#include "queue/QueueEstimate.h"
#include "queue/WindowIqFilesToProcess.h"

#include <functional>

namespace ale {

class RecordingQueue;

class MainWindowQueueLink : public DirectoryWatcherHost, public QueueWindowSource {
public:
    struct Parts {
        RecordingQueue &queue;                                            // Window1.iqFilesToOpen
        std::function<void(const QString &)> setCheckingForNewFilesLabel; // Window1.CheckingForNewFilesLabel
        std::function<void(bool)> setMonitorCheckMark;      // Window1.FileMonitorIQFileDirectory
        std::function<ProcessingTotals()> processingTotals; // from the pipeline's state
    };

    // The watcher is handed settings, dialogs and decodeArea.
    MainWindowQueueLink(Parts parts, Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea);
    ~MainWindowQueueLink() override;
    MainWindowQueueLink(const MainWindowQueueLink &) = delete;
    MainWindowQueueLink &operator=(const MainWindowQueueLink &) = delete;

    DirectoryWatcher &watcher() { return watcher_; }

    void setCheckingForNewFilesLabel(const QString &text) override;
    void setMonitorCheckMark(bool checked) override;
    QStringList iqFilesToOpen() const override;
    ProcessingTotals processingTotals() const override;

private:
    Parts parts_;
    DirectoryWatcher watcher_;
};

} // namespace ale
