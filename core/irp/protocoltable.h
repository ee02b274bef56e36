#pragma once
// The protocols the program knows as data: one line of IRP notation each, with its names.
//
// The table compiled into the program (core/irp/protocols.irp) is read at the first use; a user's
// own file, $XDG_DATA_HOME/irtool/protocols.irp, is read after it: a protocol of a name the table
// has replaces that one in place, a new one is added at the end. A line that does not read is
// skipped and reported with its file and line, never fatal. Once read, a table is immutable and
// serves every thread at once.
//
// Line format: "Name, Alias, ...: IRP"; "#" starts a comment line. Names are matched without
// regard to case. The order of the lines is the order of preference: when several protocols give
// the same signal, identification names the first.
#include "core/irp/irpast.h"
#include "core/irp/irpdecode.h"
#include "core/irp/irprender.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace irp {

struct TProtocolEntry {
    QString Name;
    QStringList Aliases;
    QString Irp;
    std::shared_ptr<const TDefinitionTree> Tree;
    std::optional<TMarkRange> FirstMark; // see FirstMarkRange
};

// A protocol and its parameters, as identification finds them or a user gives them.
struct TProtocolCall {
    const TProtocolEntry *Protocol = nullptr;
    TParameters Parameters;
};

class TProtocolTable {
public:
    // Reads the lines of a protocol file; faults go to faults as "<source> 第 N 行：message".
    static TProtocolTable FromText(const QByteArray &text, const QString &source, QStringList *faults);
    // The compiled-in table with the user's file over it, read once.
    static const TProtocolTable &Standard();
    static QString UserFilePath();

    // Replaces the protocols of the other's names in place, adds the rest at the end.
    void Merge(const TProtocolTable &other);

    const std::vector<TProtocolEntry> &Entries() const { return Entries_; }
    const QStringList &Faults() const { return Faults_; }
    const TProtocolEntry *Find(const QString &name) const;

    // The first protocol whose decoding of the signal renders it back (see irpdecode.h).
    std::optional<TProtocolCall> Identify(const std::vector<int> &durationsUs) const;
    // Renders a protocol by name; an unknown name or a bad parameter gives the message instead.
    TRenderResult Render(const QString &name, const TParameters &parameters) const;

private:
    std::vector<TProtocolEntry> Entries_;
    QStringList Faults_;
};

// "Denon D=2 F=0x1E": the parameters in the protocol's order, F in hexadecimal, those that are
// their defaults left out.
QString CallText(const TProtocolCall &call);
// "Denon D=2 F=30": every parameter in decimal, as a library record keeps it.
QString CallRecordText(const TProtocolCall &call);

} // namespace irp
