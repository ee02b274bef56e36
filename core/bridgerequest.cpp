/*
 * Reads the JSON payloads of send and learn requests into TSendRequest and TLearnRequest, and
 * builds the compact JSON replies. Each payload first goes through readObject, which enforces the
 * size limit, parses the text and keeps any valid id even when later checks fail. readSend or
 * readLearn then checks the fields, and the first problem found becomes the request's Error text.
 * A send request names exactly one source for its code (timings, pronto, a library code name or a
 * protocol), and each source has its own reader, which also records the Source. ResultPayload and
 * LearnedPayload write the replies.
 */
#include "core/bridgerequest.h"

#include "core/formats/pronto.h"
#include "core/hextext.h"
#include "core/protocolcode.h"
#include "core/protocols/protocols.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The same key is read from requests and written into results, so a reply echoes the request's id
// under the name it came in.
const QString IdKey = QStringLiteral("id");

// Error may be set while Object is still filled, for example when only the id has the wrong type;
// Id stays null unless a valid one was found.
struct TObjectRead {
    QJsonObject Object;
    QJsonValue Id = QJsonValue::Null;
    QString Error;
};

// The payload as a JSON object, with its id whenever the text holds one, even if the rest is bad.
TObjectRead readObject(const QByteArray &payload)
{
    TObjectRead read;
    // Size is checked before parsing, so an oversized payload is never parsed, and its reply
    // carries a null id.
    if (payload.size() > MaxRequestBytes) {
        read.Error = QStringLiteral("payload of %1 bytes is over the limit of %2").arg(payload.size()).arg(MaxRequestBytes);
        return read;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parse);
    if (parse.error != QJsonParseError::NoError) {
        read.Error = QStringLiteral("malformed JSON at offset %1: %2").arg(parse.offset).arg(parse.errorString());
        return read;
    }
    if (!document.isObject()) {
        read.Error = QStringLiteral("the payload must be a JSON object");
        return read;
    }
    read.Object = document.object();
    const QJsonValue id = read.Object.value(IdKey);
    // Only a string or a number is kept as the id. An absent or null id leaves Id null without
    // error; any other type is an error, but the object is still returned.
    if (id.isString() || id.isDouble())
        read.Id = id;
    else if (!id.isUndefined() && !id.isNull())
        read.Error = QStringLiteral("\"id\" must be a string or a number");
    return read;
}

// A whole number within [low, high]; std::nullopt for any other value.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    // JSON numbers arrive as doubles, so whole-number checks happen here: 4.0 gives 4, while 4.5,
    // NaN, infinity, out-of-range values and the string "4" all give nullopt.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(low) || d > static_cast<double>(high))
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString timingsProblem(const QJsonValue &value, std::vector<int> &durations)
{
    if (!value.isArray())
        return QStringLiteral("\"timings\" must be an array of integers");
    // Each timing must be a non-zero whole number within ±MaxRequestTimingUs, positive at even
    // positions and negative at odd ones, and error messages count from 1. For example [9000,
    // -4500, 560] becomes durations 9000, 4500, 560, while [9000, 4500] fails at timing 2.
    const QJsonArray timings = value.toArray();
    if (timings.isEmpty())
        return QStringLiteral("\"timings\" is empty");
    if (timings.size() > MaxRequestTimings)
        return QStringLiteral("\"timings\" holds %1 values, more than %2").arg(timings.size()).arg(MaxRequestTimings);
    durations.reserve(timings.size());
    for (qsizetype i = 0; i < timings.size(); ++i) {
        const std::optional<qint64> t = wholeNumber(timings[i], -MaxRequestTimingUs, MaxRequestTimingUs);
        if (!t)
            return QStringLiteral("timing %1 is not an integer number of µs within ±%2").arg(i + 1).arg(MaxRequestTimingUs);
        if (*t == 0)
            return QStringLiteral("timing %1 is zero").arg(i + 1);
        const bool mark = i % 2 == 0;
        if ((*t > 0) != mark)
            return QStringLiteral("timing %1 must be %2: timings alternate, a mark (positive) first")
                .arg(i + 1)
                .arg(mark ? QStringLiteral("a mark (positive)") : QStringLiteral("a space (negative)"));
        // The sign only checks the alternation; durations are stored as magnitudes, with the
        // mark/space role given by position.
        durations.push_back(static_cast<int>(std::llabs(*t)));
    }
    return QString();
}

QString readTimings(const QJsonObject &o, TSendRequest &request)
{
    // Source is set before any check, so a rejected request still records which source it named.
    request.Source = TSendRequest::Timings;
    if (QString problem = timingsProblem(o.value(QStringLiteral("timings")), request.Code.DurationsUs); !problem.isEmpty())
        return problem;
    const QJsonValue modulation = o.value(QStringLiteral("modulation"));
    // Modulation is optional; when it is absent CarrierHz keeps the code's default. 0 passes the
    // check.
    if (modulation.isUndefined())
        return QString();
    const std::optional<qint64> hz = wholeNumber(modulation, 0, 1'000'000);
    if (!hz)
        return QStringLiteral("\"modulation\" must be a carrier in Hz from 0 to 1000000");
    request.Code.CarrierHz = static_cast<int>(*hz);
    return QString();
}

QString readPronto(const QJsonObject &o, TSendRequest &request)
{
    request.Source = TSendRequest::Pronto;
    const QJsonValue text = o.value(QStringLiteral("pronto"));
    if (!text.isString())
        return QStringLiteral("\"pronto\" must be a string");
    const TImport import = ImportPronto(text.toString().toUtf8());
    if (!import.Ok())
        return QStringLiteral("\"pronto\": %1").arg(import.Error);
    // A Pronto text that imports as several codes, or as none, is rejected rather than sending
    // only the first.
    if (import.Records.size() != 1)
        return QStringLiteral("\"pronto\" must hold exactly one code");
    request.Code = import.Records.front().Code;
    return QString();
}

QString readLibraryName(const QJsonObject &o, TSendRequest &request)
{
    request.Source = TSendRequest::Library;
    const QJsonValue name = o.value(QStringLiteral("code"));
    if (!name.isString() || name.toString().isEmpty())
        return QStringLiteral("\"code\" must be a code's name");
    request.CodeName = name.toString();
    // An absent remote reads as an empty string through toString, so only a present non-string
    // value is an error.
    const QJsonValue remote = o.value(QStringLiteral("remote"));
    if (!remote.isUndefined() && !remote.isString())
        return QStringLiteral("\"remote\" must be a string");
    request.Remote = remote.toString();
    return QString();
}

QString readProtocolParameters(const QJsonObject &o, const QString &protocol, TSendRequest &request)
{
    const QJsonValue parameters = o.value(QStringLiteral("parameters"));
    if (!parameters.isObject())
        return QStringLiteral("\"parameters\" must be an object of whole numbers, e.g. {\"D\":4,\"F\":8}");
    irp::TParameters given;
    const QJsonObject p = parameters.toObject();
    for (auto it = p.begin(); it != p.end(); ++it) {
        // Parameter values must be whole numbers within half the qint64 range in either direction;
        // key order is irrelevant because they are collected into a map by name.
        const std::optional<qint64> value = wholeNumber(it.value(), std::numeric_limits<qint64>::min() / 2, std::numeric_limits<qint64>::max() / 2);
        if (!value)
            return QStringLiteral("parameter \"%1\" must be a whole number").arg(it.key());
        given[it.key().toStdString()] = *value;
    }
    const irp::TRenderResult r = irp::TProtocolTable::Standard().Render(protocol, given);
    // A render failure is not a malformed request: Error stays empty and the engine's message goes
    // into CodeError instead.
    if (!r.Render) {
        request.CodeError = r.Error;
        return QString();
    }
    // The final gap stays: it spaces the press from the repeat frames after it.
    request.Code = CodeOfSequence(r.Render->OnePress(), r.Render->CarrierHz);
    // The repeat frames are kept as their own code next to the single press.
    request.RepeatCode = CodeOfSequence(r.Render->Repeat, r.Render->CarrierHz);
    return QString();
}

QString readProtocol(const QJsonObject &o, TSendRequest &request)
{
    request.Source = TSendRequest::Protocol;
    const QJsonValue protocol = o.value(QStringLiteral("protocol"));
    if (!protocol.isString())
        return QStringLiteral("\"protocol\" must be a protocol's name");
    // There are two ways to name the code: "parameters" rendered through the protocol table, or
    // "address" plus "command" encoded by EncodeCode. Mixing the two is rejected.
    if (o.contains(QStringLiteral("parameters"))) {
        if (o.contains(QStringLiteral("address")) || o.contains(QStringLiteral("command")))
            return QStringLiteral("give \"parameters\" or \"address\" and \"command\", not both");
        return readProtocolParameters(o, protocol.toString(), request);
    }
    // An absent address or command is not a double, so wholeNumber rejects it and both fields are
    // required on this path.
    const std::optional<qint64> address = wholeNumber(o.value(QStringLiteral("address")), 0, 0xFFFFFFFF);
    const std::optional<qint64> command = wholeNumber(o.value(QStringLiteral("command")), 0, 0xFFFFFFFF);
    if (!address || !command)
        return QStringLiteral("\"address\" and \"command\" must be whole numbers from 0");
    TProtocolCode code;
    code.Protocol = protocol.toString();
    code.Address = static_cast<uint32_t>(*address);
    code.Command = static_cast<uint32_t>(*command);
    const std::optional<TIrCode> encoded = EncodeCode(code);
    if (!encoded)
        return QStringLiteral("cannot encode %1 address %2 command %3: unknown protocol, or a field too wide for it "
                              "(NEC, NECext, Samsung32, SIRC, SIRC15, SIRC20, RC5, RC5X, RC6, JVC, Kaseikyo, Sharp)")
            .arg(code.Protocol)
            .arg(*address)
            .arg(*command);
    request.Code = *encoded;
    return QString();
}

QString readSend(const QJsonObject &o, TSendRequest &request)
{
    // Sources are collected in this fixed order, not payload order, so {"pronto":…, "timings":…}
    // yields "give only one of timings, pronto".
    const QString sources[] = {QStringLiteral("timings"), QStringLiteral("pronto"), QStringLiteral("code"),
                               QStringLiteral("protocol")};
    QStringList given;
    for (const QString &key : sources)
        if (o.contains(key))
            given.append(key);
    if (given.size() != 1)
        return given.isEmpty()
            ? QStringLiteral("give one of \"timings\", \"pronto\", \"code\" or \"protocol\"")
            : QStringLiteral("give only one of %1").arg(given.join(QStringLiteral(", ")));
    // repeat_count is validated before the source is read, so a bad count is reported even when
    // the code itself is fine; when absent, RepeatCount keeps its default.
    const QJsonValue repeat = o.value(QStringLiteral("repeat_count"));
    if (!repeat.isUndefined()) {
        const std::optional<qint64> n = wholeNumber(repeat, 0, MaxRepeatCount);
        if (!n)
            return QStringLiteral("\"repeat_count\" must be a whole number from 0 to %1").arg(MaxRepeatCount);
        request.RepeatCount = static_cast<int>(*n);
    }
    // Dispatches on which of the four keys was given; anything other than the first three can only
    // be "protocol".
    const QString &source = given.front();
    if (source == sources[0])
        return readTimings(o, request);
    if (source == sources[1])
        return readPronto(o, request);
    if (source == sources[2])
        return readLibraryName(o, request);
    return readProtocol(o, request);
}

QString readLearn(const QJsonObject &o, TLearnRequest &request)
{
    const QJsonValue save = o.value(QStringLiteral("save"));
    const QJsonValue remote = o.value(QStringLiteral("remote"));
    // save, when present, must be a non-blank string, and remote is allowed only together with
    // save.
    if (!save.isUndefined() && (!save.isString() || save.toString().trimmed().isEmpty()))
        return QStringLiteral("\"save\" must be the name to save the code under");
    if (!remote.isUndefined() && !remote.isString())
        return QStringLiteral("\"remote\" must be a string");
    if (!remote.isUndefined() && save.isUndefined())
        return QStringLiteral("\"remote\" goes with \"save\"");
    // Both values are stored trimmed. An absent save reads as an empty string, which leaves Save
    // empty.
    request.Save = save.toString().trimmed();
    request.Remote = remote.toString().trimmed();
    const QJsonValue timeout = o.value(QStringLiteral("timeout"));
    if (!timeout.isUndefined()) {
        // timeout is optional whole seconds from 1 to MaxLearnTimeoutS; when absent, TimeoutS
        // keeps its default.
        const std::optional<qint64> s = wholeNumber(timeout, 1, MaxLearnTimeoutS);
        if (!s)
            return QStringLiteral("\"timeout\" must be whole seconds from 1 to %1").arg(MaxLearnTimeoutS);
        request.TimeoutS = static_cast<int>(*s);
    }
    return QString();
}

} // namespace

QString RequestErrorName(TRequestError error)
{
    switch (error) {
    case TRequestError::None: return QString();
    case TRequestError::BadRequest: return QStringLiteral("bad-request");
    case TRequestError::NotFound: return QStringLiteral("not-found");
    case TRequestError::Offline: return QStringLiteral("offline");
    case TRequestError::BadCode: return QStringLiteral("bad-code");
    case TRequestError::Busy: return QStringLiteral("busy");
    case TRequestError::Timeout: return QStringLiteral("timeout");
    case TRequestError::Expired: return QStringLiteral("expired");
    }
    // Reached only for a value outside the listed enumerators; it yields an empty name, the same
    // as None.
    return QString();
}

TSendRequest ReadSendRequest(const QByteArray &payload)
{
    TSendRequest request;
    const TObjectRead read = readObject(payload);
    request.Id = read.Id;
    // A readObject error wins, so the field checks run only on a payload that parsed cleanly and
    // had an acceptable id.
    request.Error = read.Error.isEmpty() ? readSend(read.Object, request) : read.Error;
    return request;
}

TLearnRequest ReadLearnRequest(const QByteArray &payload)
{
    TLearnRequest request;
    const TObjectRead read = readObject(payload);
    request.Id = read.Id;
    // Learn requests follow the same path as send: the id is kept from readObject, and field
    // checks run only when it reported no error.
    request.Error = read.Error.isEmpty() ? readLearn(read.Object, request) : read.Error;
    return request;
}

QByteArray ResultPayload(const QJsonValue &id, TRequestError error, const QString &message)
{
    // An undefined id becomes null. "ok" is true only for None, and "error" and "message" are
    // added only on failure.
    QJsonObject result{{IdKey, id.isUndefined() ? QJsonValue(QJsonValue::Null) : id},
                       {QStringLiteral("ok"), error == TRequestError::None}};
    if (error != TRequestError::None) {
        result.insert(QStringLiteral("error"), RequestErrorName(error));
        result.insert(QStringLiteral("message"), message);
    }
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

QByteArray LearnedPayload(const TIrCode &code)
{
    QJsonArray timings;
    // Durations go back to the signed form readTimings accepts: [9000, 4500, 560] becomes [9000,
    // -4500, 560].
    for (size_t i = 0; i < code.DurationsUs.size(); ++i)
        timings.append(i % 2 == 0 ? code.DurationsUs[i] : -code.DurationsUs[i]);
    QJsonObject learned{{QStringLiteral("timings"), timings},
                        {QStringLiteral("reply"), BytesToHexText(code.ModuleReply).trimmed()}};
    const std::optional<TProtocolCode> identified = IdentifyCode(code.DurationsUs);
    // The module reports no carrier; the identified protocol's own is the one to send it with. An
    // emitter given 0 would send it unmodulated, so an unknown carrier is left out.
    const std::optional<TIrCode> standard = identified ? EncodeCode(*identified) : std::nullopt;
    // The code's own carrier wins when positive. Otherwise the identified protocol's encoded
    // carrier is used, and if there is none the value is 0 and the key is left out.
    const int carrierHz = code.CarrierHz > 0 ? code.CarrierHz : standard ? standard->CarrierHz : 0;
    if (carrierHz > 0)
        learned.insert(QStringLiteral("modulation"), carrierHz);
    // protocol, address and command are always present, and all three are null when the code is
    // not identified.
    learned.insert(QStringLiteral("protocol"), identified ? QJsonValue(identified->Protocol) : QJsonValue());
    learned.insert(QStringLiteral("address"), identified ? QJsonValue(static_cast<qint64>(identified->Address)) : QJsonValue());
    learned.insert(QStringLiteral("command"), identified ? QJsonValue(static_cast<qint64>(identified->Command)) : QJsonValue());
    return QJsonDocument(learned).toJson(QJsonDocument::Compact);
}
