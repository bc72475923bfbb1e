#pragma once
// The queue window, "I/Q Files Awaiting Processing": one row per queued
// recording (its file name, in queue order) and, in the title, the estimate
// of the time left. Display only: nothing in it changes the queue. At most
// one exists; it is reached through its accessor, which creates it when none
// is open. It restores its saved frame (App.fileListSaved...) as it opens and
// keeps it as it moves and resizes. The list and title change only when the
// window opens and when the queue asks for a refresh.

#include "queue/QueueEstimate.h"

#include <QMainWindow>
#include <QStringList>

class QListWidget;

namespace ale {

class WindowFrameKeeper;
struct Settings;

// Where the queue window reads the queue and the processing totals: the main
// window registers itself.
class QueueWindowSource {
public:
    virtual ~QueueWindowSource() = default;
    // Window1.iqFilesToOpen, element 0 first.
    virtual QStringList iqFilesToOpen() const = 0;
    virtual ProcessingTotals processingTotals() const = 0;
};

// Without a source the window lists nothing and shows the plain title.
void setQueueWindowSource(QueueWindowSource *source);
QueueWindowSource *queueWindowSource();

class WindowIqFilesToProcess : public QMainWindow {
public:
    // The single-instance accessor: the open queue window, or a new one,
    // opened and visible, that keeps its frame in settings.
    static WindowIqFilesToProcess *instance(Settings &settings);
    // The open queue window, or nullptr; never creates one.
    static WindowIqFilesToProcess *openWindow();

    ~WindowIqFilesToProcess() override;

    QListWidget *Listbox1() const { return Listbox1_; }

    // Rebuilds the rows and the title from the queue and the totals.
    void UpdateList();
    void SetOurPositionFromSaved();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WindowIqFilesToProcess(Settings &settings);
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();

    QListWidget *Listbox1_ = nullptr;
    WindowFrameKeeper *frameKeeper_ = nullptr;
};

// "Show I/Q Files Awaiting Processing": the queue window, brought to the front;
// a new one keeps its frame in settings.
void showWindowIqFilesToProcess(Settings &settings);

// Window1.UpdateWindowIqFilesToProcess: refreshes the open queue window, if
// there is one; never creates one. The recording queue's refresh hook.
void UpdateWindowIqFilesToProcess();

} // namespace ale
