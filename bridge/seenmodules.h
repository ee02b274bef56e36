#pragma once
// The ids of the modules a bridge has served, kept in its state folder so that after a restart a
// request for one still dialling in is answered as the module's true state (offline) rather than
// as a module never seen. One id a line in DIR/modules, replaced whole on every change.
#include <QString>
#include <QStringList>

struct TSeenModulesRead {
    QStringList Ids;
    QString Error; // empty: read, or no file yet
};

TSeenModulesRead ReadSeenModules(const QString &stateDir);
// Empty when written, else why not.
QString WriteSeenModules(const QString &stateDir, const QStringList &ids);
