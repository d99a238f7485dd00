/*
 * Reads a list of files into one set of curves on a pool thread and hands the outcome to the
 * thread that made the task. The constructor starts the read at once; progress is posted to the
 * task's event loop, and the end comes through the watcher, after which the outcome can be taken
 * once. One stop source serves both a requested stop and the destructor, which waits for the
 * worker because it holds a pointer to the task.
 */
#include "ui/analysis/ReadingTask.h"

#include "analysis/AnalysisError.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/FitLines.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent>

namespace vorn {

namespace {

// Hashing the points of 10^7 points takes a second: it is done here, on the reading's thread.
QByteArray PointsDigest(const std::vector<OpenedCurve>& curves) {
    // Only the raw doubles and the record text are hashed, not the path: the same points under
    // another file name give the same digest, while another order of the curves changes it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const OpenedCurve& c : curves) {
        for (const std::vector<double>* column : {&c.curve.temperatures, &c.curve.values}) {
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(column->data()),
                                        static_cast<qsizetype>(column->size() * sizeof(double))));
        }
        hash.addData(QByteArray::fromStdString(c.curve.record));
    }
    return hash.result();
}

} // namespace

ReadingTask::ReadingTask(QStringList paths, analysis::ReadOptions options, QObject* parent)
    : QObject(parent) {
    // Connected before setFuture, so that a read that ends at once cannot finish unheard.
    connect(&watcher_, &QFutureWatcher<ReadOutcome>::finished, this, &ReadingTask::Finished);
    // Counted here, before the list is moved into the worker's lambda.
    const int total = static_cast<int>(paths.size());
    watcher_.setFuture(
        QtConcurrent::run([this, paths = std::move(paths), options = std::move(options),
                           stop = stop_.get_token(), total] {
            return OutcomeOf<ReadOutcome>([&](ReadOutcome& outcome) {
                outcome.read = Read(paths, options, stop, [this, total](int done) {
                    // With the task as context the queued call runs on the task's thread, and is
                    // dropped if the task is gone by then.
                    QMetaObject::invokeMethod(
                        this, [this, done, total] { emit FilesRead(done, total); },
                        Qt::QueuedConnection);
                });
            });
        }));
}

ReadingTask::~ReadingTask() {
    // A future whose result was taken is no longer valid, and would be waited for for ever; its
    // thread had ended before.
    if (!taken_) {
        RequestStop();
        watcher_.waitForFinished();
    }
}

void ReadingTask::RequestStop() {
    stop_.request_stop();
}

ReadOutcome ReadingTask::TakeOutcome() {
    taken_ = true;
    return watcher_.future().takeResult();
}

CurvesRead ReadingTask::Read(const QStringList& paths, const analysis::ReadOptions& options,
                             std::stop_token stop, const std::function<void(int done)>& fileRead) {
    CurvesRead read;
    std::size_t points = 0;
    for (qsizetype file = 0; file < paths.size(); ++file) {
        const QString& path = paths[file];
        if (stop.stop_requested()) {
            throw analysis::EReadCancelled();
        }
        for (analysis::MeasuredCurve& curve :
             analysis::ReadCurvesFile(QFile::encodeName(path).toStdString(), options,
                                      analysis::MaxMeasuredFileBytes, stop)) {
            // Counted before the move empties the curve; the size plus one includes this curve, so
            // the fourth one passes 4.
            analysis::CountSeriesPoints(points, read.curves.size() + 1, curve);
            read.curves.push_back({std::move(curve), path});
        }
        if (fileRead) {
            fileRead(static_cast<int>(file) + 1);
        }
    }
    read.digest = PointsDigest(read.curves);
    return read;
}

} // namespace vorn
