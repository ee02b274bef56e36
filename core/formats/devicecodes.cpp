/*
 * Reads the device database's CSV files: a header row, then rows of function name, protocol,
 * device, subdevice and function. splitFields splits each row, and TRowReader reads its protocol
 * column into a table protocol plus any parameters written beside the name, maps device to D,
 * subdevice to the protocol's second address and function to F, and renders the code with
 * RenderTypedCode. The parsed protocol column is cached in TRowReader and reused while rows repeat
 * its text. Lines and rows that fail go to Refused with their line number; good rows become
 * records of the remote given.
 */
#include "core/formats/devicecodes.h"

#include "core/formats/textscan.h"
#include "core/irp/protocoltable.h"
#include "core/protocolcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <utility>

using namespace textscan;

const char *const DeviceCodesHeader = "functionname,protocol,device,subdevice,function";

namespace {

constexpr int Fields = 5;
// The UTF-8 byte order mark, which may open a file's first line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view withoutMark(std::string_view line)
{
    return StartsWith(line, ByteOrderMark) ? line.substr(ByteOrderMark.size()) : line;
}

// Fields split at commas; a field in double quotes may hold commas, and "" stands for a quote
// inside it. Gives the number of fields found, which may exceed the array.
int splitFields(std::string_view line, std::array<std::string, Fields> &fields)
{
    int count = 0;
    size_t i = 0;
    for (;;) {
        std::string field;
        // Spaces before a field are skipped, so a quote after them still opens a quoted field.
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                // A doubled quote inside quotes stands for one quote, e.g. "a""b" gives a"b.
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += line[i++];
                }
            }
        }
        // An unquoted field is the trimmed text up to the next comma; after a quoted part, any
        // text between the closing quote and that comma is appended.
        const size_t comma = line.find(',', i);
        const std::string_view rest = Trim(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
        field.append(rest.data(), rest.size());
        // Fields past the fifth are counted but not kept, so the caller can report how many there
        // were.
        if (count < Fields)
            fields[static_cast<size_t>(count)] = std::move(field);
        ++count;
        // A line ending in a comma yields one more, empty field: "a,b," counts 3.
        if (comma == std::string_view::npos)
            return count;
        i = comma + 1;
    }
}

// What a malformed line is listed under.
QString lineName(int line)
{
    return QCoreApplication::translate("DeviceCodes", "第 %1 行").arg(line);
}

QString columnName(int column)
{
    static const char *const names[] = {"functionname", "protocol", "device", "subdevice", "function"};
    return QString::fromLatin1(names[column]);
}

// The column's number, or std::nullopt after setting the reason; -1 and nothing mean not given.
std::optional<long long> readNumber(const std::string &text, int column, QString &reason)
{
    // An empty field means not given, the same as -1.
    if (text.empty())
        return -1;
    const std::string_view t(text);
    // A 0x or 0X prefix reads hexadecimal, e.g. "0x1F" is 31; anything else goes to ParseInt as it
    // is.
    const std::optional<long long> n = StartsWith(t, "0x") || StartsWith(t, "0X") ? ParseInt(t.substr(2), 16) : ParseInt(t);
    // Text that is no number, or a number below -1, refuses the row, and the reason names the
    // column.
    if (!n || *n < -1)
        reason = QCoreApplication::translate("DeviceCodes", "%1 应为不小于 -1 的整数，却是 %2").arg(columnName(column), Quote(t));
    return n && *n >= -1 ? n : std::nullopt;
}

// The second address a row gives as subdevice, for the protocols that have no S.
std::string subdeviceParameter(const irp::TProtocolEntry &protocol)
{
    // Names are compared ignoring case; every other protocol takes the subdevice as S.
    if (protocol.Name.compare(QLatin1String("Dish_Network"), Qt::CaseInsensitive) == 0)
        return "U";
    if (protocol.Name.compare(QLatin1String("Apple"), Qt::CaseInsensitive) == 0)
        return "PairID";
    return "S";
}

// What a row's protocol column says: the protocol, and the parameters given beside its name.
// Rows of a file mostly share one column, which is read once.
struct TProtocolColumn {
    std::string Text;
    const irp::TProtocolEntry *Protocol = nullptr;
    irp::TParameters Given;
    std::string Second; // the parameter subdevice gives
    QString Error;
};

TProtocolColumn readProtocolColumn(const std::string &text)
{
    TProtocolColumn c;
    c.Text = text;
    QStringList words = QString::fromStdString(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank protocol column refuses the row.
    if (words.isEmpty()) {
        c.Error = QCoreApplication::translate("DeviceCodes", "没有协议");
        return c;
    }
    const QString name = words.takeFirst();
    // unit=N beside the name becomes U=N before the words are read as parameters.
    for (QString &word : words)
        if (word.startsWith(QLatin1String("unit="), Qt::CaseInsensitive))
            word = QLatin1String("U=") + word.mid(5);
    // Parameter words that cannot be read refuse the row before the protocol is looked up.
    if (const auto e = ReadParameterWords(words, c.Given)) {
        c.Error = *e;
        return c;
    }
    const irp::TProtocolTable &table = irp::TProtocolTable::Standard();
    c.Protocol = table.Find(name);
    if (!c.Protocol)
        c.Error = table.Render(name, {}).Error;
    else
        c.Second = subdeviceParameter(*c.Protocol);
    return c;
}

class TRowReader {
public:
    // The row's code, or the reason it cannot be rendered.
    TTypedCode Read(const std::array<std::string, Fields> &f)
    {
        TTypedCode out;
        // Parsed again only when the text changes; empty text is always parsed again, so it gets
        // its own error instead of matching the empty text of the default column, whose Protocol
        // is null.
        if (f[1] != column_.Text || column_.Text.empty())
            column_ = readProtocolColumn(f[1]);
        if (!column_.Error.isEmpty()) {
            out.Error = column_.Error;
            return out;
        }
        // Starts from the parameters beside the name; a numeric column overrides them where it is
        // given.
        irp::TParameters parameters = column_.Given;
        // Columns 2 to 4 map in order to D, the protocol's second address and F.
        const std::array<const std::string *, 3> names{&D, &column_.Second, &F};
        for (int column = 2; column < Fields; ++column) {
            const std::optional<long long> n = readNumber(f[static_cast<size_t>(column)], column, out.Error);
            // A bad number ends the row; readNumber has already written the reason into out.Error.
            if (!n)
                return out;
            // -1 or an empty column leaves the parameter as the name column set it, or unset.
            if (*n != -1)
                parameters[*names[static_cast<size_t>(column - 2)]] = *n;
        }
        // The protocol is non-null here, since a column read without error always found one.
        return RenderTypedCode(*column_.Protocol, parameters);
    }

private:
    const std::string D = "D", F = "F";
    TProtocolColumn column_;
};

} // namespace

bool IsDeviceCodesHeader(std::string_view line)
{
    // Spaces and a byte order mark around the header are ignored, so a file saved with a mark is
    // still recognised.
    return Trim(withoutMark(Trim(line))) == DeviceCodesHeader;
}

QString DeviceRemoteName(const QString &path)
{
    const QFileInfo file(path);
    const QDir type = file.dir();
    const QString brand = QFileInfo(type.path()).dir().dirName();
    const QString codes = QFileInfo(QFileInfo(type.path()).path()).dir().dirName();
    if (codes == QLatin1String("codes"))
        return QStringLiteral("%1 %2 %3").arg(brand, type.dirName(), file.completeBaseName());
    return file.completeBaseName();
}

TImport ImportDeviceCodes(const QByteArray &text, const QString &remote)
{
    TImport in;
    TRowReader reader;
    TLines lines(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    std::string_view line;
    std::array<std::string, Fields> fields;
    bool first = true;
    size_t rows = 0;
    while (lines.Next(line)) {
        if (Trim(line).empty())
            continue;
        // Only the first non-blank line must be the header; if it is not, that line alone is
        // refused and reading goes on, so the rows below can still be imported.
        if (std::exchange(first, false) && !IsDeviceCodesHeader(line)) {
            in.Refused.push_back({lineName(lines.Number()), QCoreApplication::translate("DeviceCodes", "表头应为 %1，却是 %2")
                                             .arg(QString::fromLatin1(DeviceCodesHeader), Quote(Trim(line)))});
            continue;
        }
        // A header repeated further down is skipped instead of being read as a row.
        if (IsDeviceCodesHeader(line))
            continue;
        // The mark is stripped before splitting, so it cannot become part of the first field.
        const int count = splitFields(withoutMark(line), fields);
        if (count != Fields) {
            in.Refused.push_back({lineName(lines.Number()), QCoreApplication::translate("DeviceCodes", "应有 %1 个逗号分隔的字段，却有 %2 个：%3")
                                             .arg(Fields).arg(count).arg(Quote(Trim(line)))});
            continue;
        }
        // Only rows with five fields are counted, numbering them from 1 for RecordNameInFile.
        ++rows;
        const QString name = RecordNameInFile(QString::fromStdString(fields[0]), rows);
        TTypedCode code = reader.Read(fields);
        if (!code.Ok()) {
            // A row that renders no code is refused under its name, with its line and protocol
            // text in the reason.
            in.Refused.push_back({name, LineError(lines.Number(), QStringLiteral("%1：%2").arg(ToQString(Trim(fields[1])), code.Error))});
            continue;
        }
        TCodeRecord r;
        r.Name = name;
        r.Remote = remote;
        r.Protocol = std::move(code.Protocol);
        r.Code = std::move(code.Code);
        in.Records.push_back(std::move(r));
    }
    // Only text with neither records nor refusals, such as a header alone, is an error; a file
    // whose rows were all refused reports them instead.
    if (in.Records.empty() && in.Refused.empty())
        in.Error = QCoreApplication::translate("DeviceCodes", "文件中没有设备编码");
    return in;
}
