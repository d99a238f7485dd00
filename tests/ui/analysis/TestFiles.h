#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the analysis page's tests compare the page's exports with: a file's bytes and what
// `vorn-cli fit` writes (VORN_CLI, the path CMake gives them).
namespace vorn::testing {

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<cannot open>";
    }
    return file.readAll();
}

// What `vorn-cli fit` writes to standard output for these arguments.
inline QByteArray CliOutput(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(VORN_CLI), QStringList{QStringLiteral("fit")} + arguments);
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
        return "<vorn-cli failed: " + cli.readAllStandardError() + ">";
    }
    return cli.readAllStandardOutput();
}

} // namespace vorn::testing
