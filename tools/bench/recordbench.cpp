// recordbench: what a start of the program spends reading the record of the
// watched folder, for folders of growing size.
//
//   recordbench [--repeats N]
//
// For each folder size the record is written as the program writes it (a
// whole record of files left alone, paths of about 60 bytes), then read back
// as a start reads it; the figure is the best of several reads, in
// milliseconds, beside the record's size. The record's size limit
// (WatchedFolderMemory::kMaxStoredBytes) is set from these figures. A folder
// past it has its record stored in part: its row says how many of its files
// the part holds, and times the reading of that part.

#include "queue/WatchedFolderMemory.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace ale;

int main(int argc, char **argv) {
    int repeats = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString store = dir.filePath(QStringLiteral("record"));
    std::printf("%10s %12s %10s  %s\n", "files", "bytes", "read ms", "stored");
    for (const int files : {3, 5'000, 25'000, 100'000, 200'000, 400'000}) {
        {
            WatchedFolderMemory memory(store);
            memory.setFolder(QStringLiteral("/home/someone/recordings/incoming"), FolderIdentity{7, 8});
            for (int i = 0; i < files; ++i) {
                RecordEntry entry;
                entry.version = FileVersion{123'456'789 + i, 1'700'000'000'000'000'000 + i,
                                            uint64_t(1000 + i), std::nullopt};
                memory.set(QStringLiteral("/home/someone/recordings/incoming/recording %1.wav").arg(i),
                           entry);
            }
            memory.save();
        }
        double best = 1e300;
        std::optional<FolderRecord> record;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer clock;
            clock.start();
            WatchedFolderMemory read(store);
            record = read.takeEarlierRun();
            best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
        }
        QByteArray stored = "whole";
        if (!record)
            stored = "not read";
        else if (record->partial)
            stored = QByteArray("past the limit: in part, ") + QByteArray::number(record->files.size()) +
                     " of the files";
        else if (record->files.size() != files)
            stored = "not read whole";
        std::printf("%10d %12lld %10.1f  %s\n", files, static_cast<long long>(QFileInfo(store).size()), best,
                    stored.constData());
    }
    return 0;
}
