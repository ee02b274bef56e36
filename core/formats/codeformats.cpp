/*
 * Ties every import and export format to one table and a few entry points. CodeFormats holds, in a
 * fixed order, each format's untranslated name, dialog filter, suffixes and whether it can be
 * written; the lookups, the import filter and the suffix rules for export paths all walk that
 * table, so its order decides ties. Reading goes through GuessFormat, then importAs to the
 * format's importer, then ImportCodes fills in protocol hints; writing goes through ExportCodes to
 * the format's exporter and WriteCodeFile to disk. Nothing is kept but the static table.
 */
#include "core/formats/codeformats.h"

#include "core/formats/broadlink.h"
#include "core/formats/devicecodes.h"
#include "core/formats/globalcache.h"
#include "core/formats/irfile.h"
#include "core/formats/lirc.h"
#include "core/formats/pronto.h"
#include "core/formats/rawtimings.h"
#include "core/formats/tasmota.h"
#include "core/formats/textscan.h"

#include "core/protocols/protocols.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace textscan;

const std::vector<TFormatInfo> &CodeFormats()
{
    // Built once on first use. Its order matters: FormatOfFileName takes the earliest writable
    // format claiming a suffix unless the preferred one does, so ".txt" goes to Pronto by default,
    // and ImportFileFilter lists patterns in this order. QT_TRANSLATE_NOOP only marks the texts;
    // FormatName and FormatFilter translate them. The last three entries are read only.
    static const std::vector<TFormatInfo> formats = {
        {TCodeFormat::IrFile, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "红外信号文件")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "红外信号文件 (*.ir)")), {"ir"}},
        {TCodeFormat::Lirc, QStringLiteral("LIRC"),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "LIRC 配置 (*.conf *.lircd.conf)")), {"lircd.conf", "conf"}},
        {TCodeFormat::Pronto, QStringLiteral("Pronto Hex"), QString::fromUtf8("Pronto Hex (*.txt *.pronto)"), {"txt", "pronto"}},
        {TCodeFormat::Raw, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "原始时序")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "原始时序，微秒 (*.txt *.raw)")), {"raw", "txt"}},
        {TCodeFormat::Csv, QStringLiteral("CSV"), QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "CSV 时序 (*.csv)")),
         {"csv"}},
        {TCodeFormat::GlobalCache, QStringLiteral("Global Caché sendir"),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "Global Caché sendir 命令 (*.txt *.sendir)")), {"sendir", "txt"}},
        {TCodeFormat::Broadlink, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "博联 base64")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "博联数据包，base64 (*.txt *.b64)")), {"b64", "txt"}},
        {TCodeFormat::BroadlinkHex, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "博联十六进制")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "博联数据包，十六进制 (*.txt *.hex)")), {"hex", "txt"}},
        {TCodeFormat::BroadlinkStore, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "Home Assistant 博联编码库")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "Home Assistant 博联编码库 (*_codes *.json)")), {"json"}, false},
        {TCodeFormat::Tasmota, QStringLiteral("Tasmota"),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "Tasmota 原始时序 (*.txt)")), {"txt"}, false},
        {TCodeFormat::DeviceDatabase, QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "设备编码库")),
         QString::fromUtf8(QT_TRANSLATE_NOOP("CodeFormats", "设备编码库的设备文件 (*.csv)")), {"csv"}, false},
    };
    return formats;
}

const TFormatInfo &FormatInfo(TCodeFormat format)
{
    for (const TFormatInfo &f : CodeFormats()) {
        if (f.Format == format)
            return f;
    }
    // Each of the eleven enumerators has an entry, so this fallback to the first entry is reached
    // only for a value outside the enum.
    return CodeFormats().front();
}

QString FormatName(TCodeFormat format)
{
    // The table holds the source text, which the translator looks up in the same context
    // QT_TRANSLATE_NOOP marked it under.
    return QCoreApplication::translate("CodeFormats", FormatInfo(format).Name.toUtf8().constData());
}

QString FormatFilter(TCodeFormat format)
{
    return QCoreApplication::translate("CodeFormats", FormatInfo(format).Filter.toUtf8().constData());
}

std::optional<TCodeFormat> FormatOfFilter(const QString &filter)
{
    for (const TFormatInfo &f : CodeFormats()) {
        // Either form matches, since a dialog may hand back the translated filter while the table
        // holds the source text.
        if (f.Filter == filter || FormatFilter(f.Format) == filter)
            return f.Format;
    }
    return std::nullopt;
}

QString ImportFileFilter()
{
    QStringList patterns;
    for (const TFormatInfo &f : CodeFormats()) {
        // Takes the text after the last "(" and drops the final ")", e.g. "Pronto Hex (*.txt
        // *.pronto)" gives "*.txt *.pronto"; patterns shared by several formats are listed once.
        const QString inside = f.Filter.section(u'(', -1).chopped(1);
        for (const QString &p : inside.split(u' ', Qt::SkipEmptyParts))
            if (!patterns.contains(p))
                patterns << p;
    }
    return QCoreApplication::translate("CodeFormats", "编码文件 (%1)").arg(patterns.join(u' '));
}

namespace {

// One token of base64 beginning like an infrared packet ("Jg"), or of hexadecimal beginning with 26.
bool isBlasterPacket(std::string_view t)
{
    // A b64: prefix marks a packet whatever follows.
    if (StartsWith(t, "b64:"))
        return true;
    // Shorter than 8 characters or holding a separator, the token cannot be a single packet.
    if (t.size() < 8 || t.find_first_of(" \t,") != std::string_view::npos)
        return false;
    const bool hex = t.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    // Hex text must have an even length to be whole bytes; base64 is judged on its first two
    // characters alone.
    return StartsWith(t, "Jg") || (hex && StartsWith(t, "26") && t.size() % 2 == 0);
}

bool isTasmota(std::string_view t)
{
    // The first six characters are compared ignoring case, so "IRsend" counts as well as "irsend".
    if (t.size() >= 6 && QByteArray(t.data(), 6).toLower() == "irsend")
        return true;
    const size_t digits = t.find_first_not_of("0123456789");
    // A line that does not start with digits, or holds nothing but digits, fails both tests below.
    if (digits == 0 || digits == std::string_view::npos)
        return false;
    const std::string_view rest = Trim(t.substr(digits));
    // A number, a comma, then a plus sign, e.g. "38000, +9000 -4500"; this passes even though the
    // line holds a minus sign.
    if (StartsWith(rest, ",") && StartsWith(Trim(rest.substr(1)), "+"))
        return true;
    // Otherwise at least three commas and no minus sign, e.g. "38000,9000,4500,560".
    return std::count(t.begin(), t.end(), ',') >= 3 && t.find('-') == std::string_view::npos;
}

} // namespace

std::optional<TCodeFormat> FormatOfFileName(const QString &path, TCodeFormat preferred)
{
    const QString name = QFileInfo(path).fileName();
    std::optional<TCodeFormat> named;
    for (const TFormatInfo &f : CodeFormats()) {
        // Read-only formats never name the target of an export, even when their suffix matches.
        if (!f.Exports)
            continue;
        const bool claims = std::any_of(f.Suffixes.begin(), f.Suffixes.end(), [&](const QString &suffix) {
            // Matched with the dot, so "x.lircd.conf" matches both "lircd.conf" and "conf", each
            // pointing to LIRC.
            return name.endsWith(u'.' + suffix, Qt::CaseInsensitive);
        });
        // e.g. "codes.txt" with Raw preferred: Pronto claims it first, then Raw replaces it; with
        // LIRC preferred, Pronto stays.
        if (claims && (!named || f.Format == preferred))
            named = f.Format;
    }
    return named;
}

TExportTarget ExportTarget(const QString &path, TCodeFormat chosen)
{
    // A suffix claimed by a writable format wins over the choice in the dialog.
    if (const std::optional<TCodeFormat> named = FormatOfFileName(path, chosen))
        return {path, *named};
    // A name with some other dot, e.g. "tv.backup", keeps its path and the chosen format.
    if (QFileInfo(path).fileName().contains(u'.'))
        return {path, chosen};
    // A name without a dot gets the chosen format's first suffix, e.g. "tv" as Pronto becomes
    // "tv.txt".
    return {path + u'.' + FormatInfo(chosen).Suffixes.front(), chosen};
}

TCodeFormat GuessFormat(const QByteArray &text)
{
    // Only the first 64 KiB are scanned, and the first line that is neither blank nor a # comment
    // decides, so the order of the tests below is their precedence.
    TLines lines(std::string_view(text.constData(), static_cast<size_t>(std::min<qsizetype>(text.size(), 64 * 1024))));
    std::string_view line;
    while (lines.Next(line)) {
        const std::string_view t = Trim(line);
        if (t.empty() || t.front() == '#')
            continue;
        // Tested before the generic CSV rule, since the header is comma separated too.
        if (IsDeviceCodesHeader(t))
            return TCodeFormat::DeviceDatabase;
        if (StartsWith(t, "Filetype:"))
            return TCodeFormat::IrFile;
        if (StartsWith(t, "begin remote"))
            return TCodeFormat::Lirc;
        if (t == "index,level,duration_us")
            return TCodeFormat::Csv;
        // Any line opening with { is taken for a JSON code store.
        if (t.front() == '{')
            return TCodeFormat::BroadlinkStore;
        if (StartsWith(t, "sendir,"))
            return TCodeFormat::GlobalCache;
        if (isBlasterPacket(t))
            return TCodeFormat::Broadlink;
        if (isTasmota(t))
            return TCodeFormat::Tasmota;
        std::string_view rest = t;
        auto word = [](std::string_view w) {
            return w.size() == 4 && w.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
        };
        const std::string_view first = NextToken(rest);
        // The first two tokens must each be exactly four hex digits, and the line must hold no
        // minus sign.
        if (word(first) && word(NextToken(rest)) && t.find('-') == std::string_view::npos)
            return TCodeFormat::Pronto;
        // Exactly two commas and no minus sign reads as CSV rows; whatever is left is read as raw
        // timings.
        if (std::count(t.begin(), t.end(), ',') == 2 && t.find('-') == std::string_view::npos)
            return TCodeFormat::Csv;
        return TCodeFormat::Raw;
    }
    // Text holding only blank and # lines is treated as raw as well.
    return TCodeFormat::Raw;
}

namespace {

TImport importAs(TCodeFormat format, const QByteArray &text, const QString &path)
{
    switch (format) {
    case TCodeFormat::Pronto:
        return ImportPronto(text);
    case TCodeFormat::Raw:
        return ImportRaw(text);
    case TCodeFormat::Csv:
        return ImportCsv(text);
    case TCodeFormat::Lirc:
        return ImportLirc(text);
    case TCodeFormat::IrFile:
        return ImportIrFile(text);
    case TCodeFormat::GlobalCache:
        return ImportGlobalCache(text);
    case TCodeFormat::Broadlink:
    case TCodeFormat::BroadlinkHex:
        return ImportBroadlink(text);
    case TCodeFormat::BroadlinkStore:
        return ImportBroadlinkStore(text);
    case TCodeFormat::Tasmota:
        return ImportTasmota(text);
    case TCodeFormat::DeviceDatabase:
        // Without a path, device codes get an empty remote name.
        return ImportDeviceCodes(text, path.isEmpty() ? QString() : DeviceRemoteName(path));
    }
    // Reached only for a value outside the enum, which is read as raw.
    return ImportRaw(text);
}

} // namespace

TImport ImportCodes(const QByteArray &text, const QString &path)
{
    // The format is judged from the contents alone; path serves only to name a device database
    // file's remote.
    TImport in = importAs(GuessFormat(text), text, path);
    // A code from a file is kept with its protocol, as a learned one is, when it is recognised.
    for (TCodeRecord &r : in.Records) {
        // A protocol the file named is kept; only codes without one are identified from their
        // durations.
        if (r.Protocol.isEmpty())
            r.Protocol = ProtocolHint(r.Code.DurationsUs);
    }
    return in;
}

TImport ImportCodeFile(const QString &path)
{
    TImport in;
    const std::optional<QByteArray> text = ReadCodeFile(path, in.Error);
    if (!text)
        return in;
    in = ImportCodes(*text, path);
    // The path goes before the reason so the message says which file failed.
    if (!in.Ok())
        in.Error = QString::fromUtf8("%1 %2").arg(path, in.Error);
    return in;
}

TExport ExportCodes(TCodeFormat format, const std::vector<TCodeRecord> &records, const QString &remoteName)
{
    // Checked before the format, so an empty selection gets the same message in every format.
    if (records.empty()) {
        TExport out;
        out.Error = QCoreApplication::translate("CodeFormats", "没有选择编码");
        return out;
    }
    switch (format) {
    case TCodeFormat::Pronto:
        return ExportPronto(records);
    case TCodeFormat::Raw:
        return ExportRaw(records);
    case TCodeFormat::Csv:
        // CSV holds one code, so a selection of more is refused with its count instead of dropping
        // any record.
        if (records.size() > 1) {
            TExport out;
            out.Error = QCoreApplication::translate("CodeFormats", "CSV 文件只能保存一个编码，却选了 %1 个").arg(records.size());
            return out;
        }
        return ExportCsv(records.front());
    case TCodeFormat::Lirc:
        return ExportLirc(remoteName, records);
    case TCodeFormat::IrFile:
        return ExportIrFile(records);
    case TCodeFormat::GlobalCache:
        return ExportGlobalCache(records);
    case TCodeFormat::Broadlink:
        return ExportBroadlink(records);
    case TCodeFormat::BroadlinkHex:
        return ExportBroadlinkHex(records);
    case TCodeFormat::BroadlinkStore:
    case TCodeFormat::Tasmota:
    case TCodeFormat::DeviceDatabase:
        // The read-only formats fall through to the error below.
        break;
    }
    TExport out;
    out.Error = QCoreApplication::translate("CodeFormats", "%1 只能导入，不能导出").arg(FormatFilter(format));
    return out;
}

QString WriteCodeFile(const QString &path, const QByteArray &text)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QCoreApplication::translate("CodeFormats", "无法写入 %1：%2").arg(path, file.errorString());
    // A short write counts as failure too; commit is then never called and the temporary file is
    // discarded.
    if (file.write(text) != text.size() || !file.commit())
        return QCoreApplication::translate("CodeFormats", "写入 %1 失败：%2").arg(path, file.errorString());
    return QString();
}
