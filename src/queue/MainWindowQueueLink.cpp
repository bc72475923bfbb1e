/*
 * Passes calls from the watcher and the queue window on to the queue and callbacks in Parts; an
 * empty callback is skipped, and missing totals read as zeros.
 */
#include "queue/MainWindowQueueLink.h"

#include "queue/RecordingQueue.h"

namespace ale {

// The watcher takes its queue from parts_, not from the moved-from argument, so parts_ must stay
// declared before watcher_.
MainWindowQueueLink::MainWindowQueueLink(Parts parts, Settings &settings, Dialogs &dialogs,
                                         DecodeArea &decodeArea)
    : parts_(std::move(parts)), watcher_(*this, parts_.queue, settings, dialogs, decodeArea) {
    parts_.queue.setRefreshHook(UpdateWindowIqFilesToProcess);
    setQueueWindowSource(this);
}

MainWindowQueueLink::~MainWindowQueueLink() {
    // Another source may have been set since; it is then left in place.
    if (queueWindowSource() == this)
        setQueueWindowSource(nullptr);
}

void MainWindowQueueLink::setCheckingForNewFilesLabel(const QString &text) {
    if (parts_.setCheckingForNewFilesLabel)
        parts_.setCheckingForNewFilesLabel(text);
}

void MainWindowQueueLink::setMonitorCheckMark(bool checked) {
    if (parts_.setMonitorCheckMark)
        parts_.setMonitorCheckMark(checked);
}

QStringList MainWindowQueueLink::iqFilesToOpen() const { return parts_.queue.iqFilesToOpen(); }

ProcessingTotals MainWindowQueueLink::processingTotals() const {
    return parts_.processingTotals ? parts_.processingTotals() : ProcessingTotals{};
}

} // namespace ale
