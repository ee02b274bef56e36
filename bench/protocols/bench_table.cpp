// The protocol table's engine beside the hand-written protocols, on the captures of every table
// protocol as a module learns them: identification of one code (median over the protocols, and the
// median of its ratio to the hand-written protocols' identification of the same capture), one
// render, and reading the whole table against a plain split of its lines.
#include "core/irp/irpdecode.h"
#include "core/irp/protocoltable.h"
#include "core/protocols/protocols.h"

#include "tests/irp/signal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

extern const char BuiltinProtocols[];

namespace {

constexpr unsigned Seed = 20261211;

struct TCapture {
    const irp::TProtocolEntry *Protocol;
    irp::TParameters Parameters;
    std::vector<int> Learned;
};

irp::TParameters randomParameters(const irp::TDefinitionTree &tree, std::mt19937 &random)
{
    irp::TParameters p;
    for (const irp::TParameterSpec &s : tree.Parameters)
        if (!s.Default || s.Persistent)
            p[s.Name] = std::uniform_int_distribution<int64_t>(s.Min, s.Max)(random);
    return p;
}

const std::vector<TCapture> &captures()
{
    static const std::vector<TCapture> all = [] {
        std::mt19937 random(Seed);
        std::vector<TCapture> out;
        for (const irp::TProtocolEntry &e : irp::TProtocolTable::Standard().Entries()) {
            const irp::TParameters p = randomParameters(*e.Tree, random);
            const auto r = irp::Render(*e.Tree, p);
            if (r.Render)
                out.push_back({&e, p, irptest::AsLearned(r.Render->OnePress(), random)});
        }
        return out;
    }();
    return all;
}

template <typename F>
double microsecondsPerCall(F f)
{
    constexpr int Calls = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Calls; ++i)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Calls;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One pass identifies every capture both ways, interleaved, so that both see the same machine.
// With the argument 1 the captures end as a module's do, with their last mark; with 0 they keep
// the final gap. "named" counts the captures the table names.
void BM_IdentifyWithTable(benchmark::State &state)
{
    const bool asModuleEnds = state.range(0) == 1;
    std::vector<std::vector<int>> learned;
    for (const TCapture &c : captures()) {
        learned.push_back(c.Learned);
        if (asModuleEnds)
            learned.back().pop_back();
    }
    std::vector<double> table, byHand, ratio;
    for (auto _ : state) {
        table.clear();
        byHand.clear();
        ratio.clear();
        for (const std::vector<int> &l : learned) {
            const double t = microsecondsPerCall([&] { benchmark::DoNotOptimize(IdentifyCode(l)); });
            const double h = microsecondsPerCall([&] { benchmark::DoNotOptimize(IdentifyByHand(l)); });
            table.push_back(t);
            byHand.push_back(h);
            ratio.push_back(t / h);
        }
    }
    // The table names a capture only with parameters whose render it is.
    state.counters["named"] = double(std::count_if(learned.begin(), learned.end(), [](const std::vector<int> &l) {
        return irp::TProtocolTable::Standard().Identify(l).has_value();
    }));
    state.counters["protocols"] = double(learned.size());
    state.counters["median_us"] = median(table);
    state.counters["by_hand_median_us"] = median(byHand);
    state.counters["median_x_by_hand"] = median(ratio);
}

void BM_RenderOneCode(benchmark::State &state)
{
    const auto &all = captures();
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        for (const TCapture &c : all)
            us.push_back(microsecondsPerCall([&] { benchmark::DoNotOptimize(irp::Render(*c.Protocol->Tree, c.Parameters)); }));
    }
    state.counters["median_us"] = median(us);
}

void BM_ReadTable(benchmark::State &state)
{
    const QByteArray text(BuiltinProtocols);
    for (auto _ : state)
        benchmark::DoNotOptimize(irp::TProtocolTable::FromText(text, QStringLiteral("protocols.irp"), nullptr));
    state.counters["x_split"] = [&] {
        const double read = microsecondsPerCall([&] { benchmark::DoNotOptimize(irp::TProtocolTable::FromText(text, QString(), nullptr)); });
        const double split = microsecondsPerCall([&] { benchmark::DoNotOptimize(text.split('\n')); });
        return read / split;
    }();
}

BENCHMARK(BM_IdentifyWithTable)->ArgName("as_module_ends")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderOneCode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

} // namespace
