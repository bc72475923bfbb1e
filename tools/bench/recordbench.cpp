// recordbench: what a start of the program spends reading the record of the
// watched folder, for folders of growing size.
//
//   recordbench [--repeats N]
//
// For each folder size the record is written as the program writes it (a
// whole record of files left alone, paths of about 60 bytes), then read back
// as a start reads it; the figure is the best of several reads, in
// milliseconds, beside the record's size. The record's size limit
// (WatchedFolderMemory::kMaxStoredBytes) is set from these figures.

#include "queue/WatchedFolderMemory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    std::printf("%10s %12s %10s\n", "files", "bytes", "read ms");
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
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer clock;
            clock.start();
            WatchedFolderMemory read(store);
            const std::optional<FolderRecord> record = read.takeEarlierRun();
            best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
            if (!record || record->files.size() != files)
                std::printf("(not read whole)\n");
        }
        std::printf("%10d %12lld %10.1f\n", files, static_cast<long long>(QFileInfo(store).size()), best);
    }
    return 0;
}
