#pragma once

#include "analysis/ReadMeasuredCurve.h"
#include "ui/analysis/OpenedCurve.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vorn {

// The curves of files read together: each file's curve, or a sequence file's TL records, in the
// order of the files, and what tells their points apart (for a record kept while a file may
// change).
struct CurvesRead {
    std::vector<OpenedCurve> curves;
    QByteArray digest;
};

// What a read hands back to the window: the curves, or why it ended without them.
struct ReadOutcome {
    std::optional<CurvesRead> read;
    // The message of the exception that ended the read; empty for curves and for a cancel.
    std::string error;
    bool cancelled = false;
};

// Reads files into curves on a thread of Qt's pool, so that the window's event loop goes on while
// a large file or a sequence file of many records is read: the files read so far arrive by
// FilesRead, the end by Finished, both on the thread that made the task, which then takes the
// outcome (TakeOutcome: the curves are moved out, not copied).
class ReadingTask final : public QObject {
    Q_OBJECT

public:
    ReadingTask(QStringList paths, analysis::ReadOptions options, QObject* parent = nullptr);
    // Asks a running read to stop and waits for it, which ends it within a few thousand lines.
    ~ReadingTask() override;

    // The read ends with a cancelled outcome, between two files or within a text file.
    void RequestStop();
    // The outcome of a read that has Finished, once.
    ReadOutcome TakeOutcome();

    // The whole read on the calling thread, telling `fileRead` of each file read: the curves of
    // every file, as analysis::ReadCurvesFile reads them, no more than analysis::MaxSeriesPoints
    // together. Throws what the reader throws, naming the file.
    static CurvesRead Read(const QStringList& paths, const analysis::ReadOptions& options,
                           std::stop_token stop = {},
                           const std::function<void(int done)>& fileRead = {});

signals:
    // `done` of `total` files are read.
    void FilesRead(int done, int total);
    void Finished();

private:
    std::stop_source stop_;
    QFutureWatcher<ReadOutcome> watcher_;
    bool taken_ = false;
};

} // namespace vorn
