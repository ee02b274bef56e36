// Any file as a device database file: every line is a code or a refusal (none is dropped without a
// word), and a code's protocol field renders again to the same code, so the library can rebuild a
// held button's repeats from it.
#include "core/formats/devicecodes.h"
#include "core/protocolcode.h"
#include "fuzz/codecheck.h"

#include <QStringList>

namespace {

// Every line but the blank ones and the headers is a row: a first line other than the header is
// refused as one.
size_t rowLines(const QByteArray &text)
{
    textscan::TLines lines(std::string_view(text.constData(), size_t(text.size())));
    std::string_view line;
    size_t rows = 0;
    while (lines.Next(line))
        if (!textscan::Trim(line).empty() && !IsDeviceCodesHeader(line))
            ++rows;
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzInput(data, size);
    const TImport in = ImportDeviceCodes(text, QStringLiteral("remote"));
    CheckTaken(in);
    const size_t rows = rowLines(text);
    FUZZ_CHECK(in.Ok() == (rows > 0));
    FUZZ_CHECK(in.Records.size() + in.Refused.size() == rows);
    for (const TRefusal &r : in.Refused)
        FUZZ_CHECK(!r.Name.isEmpty() && !r.Reason.isEmpty());
    for (const TCodeRecord &r : in.Records) {
        FUZZ_CHECK(!r.Name.simplified().isEmpty());
        QStringList words = r.Protocol.split(QLatin1Char(' '));
        const QString protocol = words.takeFirst();
        irp::TParameters parameters;
        FUZZ_CHECK(!ReadParameterWords(words, parameters));
        const TTypedCode again = RenderTypedCode(protocol, parameters);
        FUZZ_CHECK(again.Ok());
        FUZZ_CHECK(again.Protocol == r.Protocol);
        FUZZ_CHECK(again.Code.DurationsUs == r.Code.DurationsUs && again.Code.CarrierHz == r.Code.CarrierHz);
    }
    return 0;
}
