/*
 * Helpers the CLI commands share to read codes in and write them out: naming the exchange formats,
 * reading a file or standard input, telling what the text holds, and loading or updating a code
 * library. Every failure leaves by throwing ECliError with ExitFailure and a short kind (bad-file,
 * not-found, export or write), which the calling command catches and reports.
 */
#include "cli/codeinput.h"

#include "cli/clioutput.h"
#include "cli/codetext.h"
#include "core/ircode.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

[[noreturn]] void badFile(const QString &message)
{
    throw ECliError(ExitFailure, QStringLiteral("bad-file"), message);
}

// The order here is the order FormatNames lists them in; the names are lowercase, which
// FormatByName relies on.
const std::vector<std::pair<const char *, TCodeFormat>> &formatNames()
{
    static const std::vector<std::pair<const char *, TCodeFormat>> names{{"pronto", TCodeFormat::Pronto},
                                                                         {"raw", TCodeFormat::Raw},
                                                                         {"csv", TCodeFormat::Csv},
                                                                         {"lirc", TCodeFormat::Lirc},
                                                                         {"ir", TCodeFormat::IrFile},
                                                                         {"sendir", TCodeFormat::GlobalCache},
                                                                         {"broadlink", TCodeFormat::Broadlink},
                                                                         {"broadlink-hex", TCodeFormat::BroadlinkHex}};
    return names;
}

} // namespace

std::optional<TCodeFormat> FormatByName(const QString &name)
{
    // The input is lowered before comparing, so --to PRONTO finds pronto.
    for (const auto &[text, format] : formatNames())
        if (name.toLower() == QLatin1String(text))
            return format;
    return std::nullopt;
}

QString FormatNames()
{
    QStringList names;
    for (const auto &entry : formatNames())
        names.append(QString::fromUtf8(entry.first));
    // Example: pronto|raw|csv|lirc|ir|sendir|broadlink|broadlink-hex, as shown in help and error
    // texts.
    return names.join(QLatin1Char('|'));
}

QByteArray ReadInput(const QString &path)
{
    QFile file;
    // A path of - reads standard input; otherwise the comma expression sets the name before
    // opening the named file.
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        badFile(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return file.readAll();
}

std::vector<TCodeRecord> CodesFromText(const QByteArray &text, const QString &where, TCliOutput &out)
{
    // Tried first: hex text that also passes EmitFrameProblem counts as one module reply, taken as
    // a single record named learned.
    const THexReading hex = ReadHexText(QString::fromUtf8(text));
    if (hex.Error.isEmpty() && EmitFrameProblem(hex.Bytes).isEmpty()) {
        TCodeRecord record;
        record.Name = QStringLiteral("learned");
        record.Code = CodeFromReply(hex.Bytes);
        return {record};
    }
    // Next a library, told only by its header at the very start of the text; only after that the
    // exchange formats.
    if (text.startsWith(CodeLibraryHeader)) {
        const TLibraryRead library = ParseCodeLibrary(text);
        if (!library.Ok())
            badFile(QStringLiteral("%1: %2").arg(where, library.Error));
        return library.Records;
    }
    // The path goes to ImportCodes only when it names an existing file, so standard input or a
    // name that does not exist passes an empty string.
    const TImport import = ImportCodes(text, QFileInfo::exists(where) ? where : QString());
    if (!import.Ok())
        badFile(QStringLiteral("%1: %2").arg(where, import.Error));
    // Refused records are reported one by one even when others were taken.
    for (const TRefusal &r : import.Refused)
        out.Refused(r.Name, r.Reason);
    // Nothing usable at all is a failure that lists every refusal.
    if (import.Records.empty())
        badFile(QStringLiteral("%1: none of its %2 record(s) could be taken:\n%3")
                    .arg(where)
                    .arg(import.Refused.size())
                    .arg(RefusalsText(import.Refused)));
    return import.Records;
}

TCodeRecord LibraryRecord(const QString &path, const QString &name, const QString &remote)
{
    const TLibraryRead library = LoadCodeLibrary(path);
    if (library.Missing)
        badFile(QStringLiteral("%1: no such library").arg(path));
    if (!library.Ok())
        badFile(QStringLiteral("%1: %2").arg(path, library.Error));
    // The first match wins; a null remote matches any remote, while an empty but non-null one
    // matches only records whose remote is empty.
    for (const TCodeRecord &r : library.Records)
        if (r.Name == name && (remote.isNull() || r.Remote == remote))
            return r;
    throw ECliError(ExitFailure, QStringLiteral("not-found"),
                    remote.isNull() ? QStringLiteral("%1: no code named \"%2\"").arg(path, name)
                                    : QStringLiteral("%1: no code named \"%2\" of remote \"%3\"").arg(path, name, remote));
}

void PutIntoLibrary(const QString &path, const std::vector<TCodeRecord> &records)
{
    TLibraryRead library = LoadCodeLibrary(path);
    // A missing library is started empty rather than refused; any other read error stops before
    // anything is written.
    if (!library.Ok() && !library.Missing)
        badFile(QStringLiteral("%1: %2").arg(path, library.Error));
    for (const TCodeRecord &r : records)
        PutRecord(library.Records, r);
    if (const QString error = SaveCodeLibrary(path, library.Records); !error.isEmpty())
        throw ECliError(ExitFailure, QStringLiteral("write"), error);
}

void WriteCodes(const QString &path, TCodeFormat format, const std::vector<TCodeRecord> &records, const QString &remote)
{
    const TExport out = ExportCodes(format, records, remote);
    if (!out.Error.isEmpty())
        throw ECliError(ExitFailure, QStringLiteral("export"), out.Error);
    if (const QString error = WriteCodeFile(path, out.Text); !error.isEmpty())
        throw ECliError(ExitFailure, QStringLiteral("write"), error);
}
