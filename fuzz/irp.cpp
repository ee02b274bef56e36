// Protocol definitions from the table, mutated, and any text: the parser never crashes and names a
// place inside the text when it refuses; what parses and renders is decoded back to a render that
// is the same signal. And for a table protocol with parameters from the input: its render, decoded,
// renders the same again.
#include "core/irp/irpdecode.h"
#include "core/irp/irpparser.h"
#include "core/irp/protocoltable.h"
#include "fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::vector<int> magnitudes(const std::vector<int> &signedUs)
{
    std::vector<int> out;
    for (int d : signedUs)
        if (!(out.empty() && d < 0))
            out.push_back(d < 0 ? -d : d);
    return out;
}

void checkDefinition(const std::string &text)
{
    const irp::TParseResult parsed = irp::ParseIrp(text);
    if (!parsed.Tree) {
        FUZZ_CHECK(parsed.ErrorPosition >= 1 && parsed.ErrorPosition <= int(text.size()) + 1);
        FUZZ_CHECK(!parsed.Error.isEmpty());
        return;
    }
    irp::TParameters zeros;
    for (const irp::TParameterSpec &p : parsed.Tree->Parameters)
        if (!p.Default)
            zeros[p.Name] = p.Min;
    const irp::TRenderResult r = irp::Render(*parsed.Tree, zeros);
    if (!r.Render) {
        FUZZ_CHECK(!r.Error.isEmpty());
        return;
    }
    const std::vector<int> press = magnitudes(r.Render->OnePress());
    if (press.empty() || press.size() > 2000)
        return;
    if (const auto decoded = irp::Decode(*parsed.Tree, press)) {
        const irp::TRenderResult again = irp::Render(*parsed.Tree, *decoded);
        FUZZ_CHECK(again.Render && irp::MatchesRender(*again.Render, press));
    }
}

void checkRoundTrip(const irp::TProtocolEntry &e, const uint8_t *data, size_t size)
{
    irp::TParameters p;
    size_t at = 0;
    for (const irp::TParameterSpec &s : e.Tree->Parameters) {
        if (s.Default && !s.Persistent)
            continue;
        uint64_t raw = 0;
        for (int i = 0; i < 8 && at < size; ++i)
            raw = raw << 8 | data[at++];
        const uint64_t span = uint64_t(s.Max - s.Min) + 1;
        p[s.Name] = s.Min + int64_t(span == 0 ? raw : raw % span);
    }
    const irp::TRenderResult r = irp::Render(*e.Tree, p);
    FUZZ_CHECK(r.Render.has_value());
    const std::vector<int> press = magnitudes(r.Render->OnePress());
    const auto decoded = irp::Decode(*e.Tree, press);
    FUZZ_CHECK(decoded.has_value());
    const irp::TRenderResult again = irp::Render(*e.Tree, *decoded);
    FUZZ_CHECK(again.Render && again.Render->Intro == r.Render->Intro && again.Render->Repeat == r.Render->Repeat);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses: a table protocol's round trip, one of its definitions mutated at the
    // places the next bytes give, or the rest of the input as a definition.
    if (size < 2)
        return 0;
    const auto &entries = irp::TProtocolTable::Standard().Entries();
    const irp::TProtocolEntry &e = entries[data[1] % entries.size()];
    switch (data[0] % 3) {
    case 0:
        checkRoundTrip(e, data + 2, size - 2);
        break;
    case 1: {
        std::string text = e.Irp.toStdString();
        for (size_t i = 2; i + 1 < size && !text.empty(); i += 2)
            text[data[i] % text.size()] = static_cast<char>(data[i + 1]);
        checkDefinition(text);
        break;
    }
    default:
        checkDefinition(std::string(reinterpret_cast<const char *>(data + 2), size - 2));
    }
    return 0;
}
