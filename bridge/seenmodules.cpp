/*
 * Reads and writes the list of served module ids, one UTF-8 id per line in the file modules under
 * the state folder. Reading skips blank, invalid and repeated lines; writing replaces the file
 * whole through QSaveFile.
 */
#include "bridge/seenmodules.h"

#include "bridge/bridgeconfig.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString seenFile(const QString &stateDir)
{
    return QDir(stateDir).filePath(QStringLiteral("modules"));
}

} // namespace

TSeenModulesRead ReadSeenModules(const QString &stateDir)
{
    TSeenModulesRead read;
    QFile file(seenFile(stateDir));
    // A missing file is no error: Ids and Error both stay empty.
    if (!file.exists())
        return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.Error = QStringLiteral("%1: cannot be read: %2").arg(file.fileName(), file.errorString());
        return read;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString id = QString::fromUtf8(line.trimmed());
        // A name that could not be a topic level was not written here by the bridge.
        if (IsValidName(id) && !read.Ids.contains(id))
            read.Ids.append(id);
    }
    return read;
}

QString WriteSeenModules(const QString &stateDir, const QStringList &ids)
{
    // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves the
    // old list intact.
    QSaveFile file(seenFile(stateDir));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: cannot be written: %2").arg(file.fileName(), file.errorString());
    // With no ids this writes a single newline, which reads back as no ids.
    file.write(ids.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit())
        return QStringLiteral("%1: cannot be written: %2").arg(file.fileName(), file.errorString());
    return QString();
}
