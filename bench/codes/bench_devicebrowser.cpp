// The device browser over a generated copy of the database (3244 device files of 648 brands, a
// few rows each: indexing lists folders and opens no file). The window's thread runs a 1 ms timer
// that records the longest gap between its ticks ("max_event_ms") while the browser has the copy
// indexed on its worker thread and shows its brands; the same timer on an idle event loop, in the
// same run, gives the gaps that the machine's load alone causes. Also: the second opening, from
// the kept index to the brands on screen.
#include "app/Unit1.h"
#include "app/devicebrowser.h"
#include "app/deviceindexkeeper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int Files = 3244;
constexpr int Brands = 648;
const char *const Types[] = {"TV", "DVD Player", "Receiver", "Satellite", "Cable Box", "Projector"};

const QString &copy()
{
    static QTemporaryDir dir;
    static const QString codes = [] {
        for (int file = 0; file < Files; ++file) {
            const QString folder = QStringLiteral("codes/Brand %1/%2").arg(file % Brands).arg(QLatin1String(Types[file / Brands % 6]));
            QDir(dir.path()).mkpath(folder);
            QFile out(dir.filePath(QStringLiteral("%1/%2,-1.csv").arg(folder).arg(file / Brands)));
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot write the copy");
            out.write("functionname,protocol,device,subdevice,function\nPOWER,NEC1,4,-1,8\nMUTE,NEC1,4,-1,9\n");
        }
        return dir.path();
    }();
    return codes;
}

void settle()
{
    const QDeadlineTimer deadline(500);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until done holds, with a 1 ms timer recording the longest gap between ticks.
double longestGapMs(const std::function<bool()> &done)
{
    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest;
}

void BM_BrowserIndexesCopyOf3244Files(benchmark::State &state)
{
    const QString folder = copy();
    TForm1 form;
    form.show();
    settle();
    double longest = 0;
    for (auto _ : state) {
        TDeviceIndexKeeper keeper;
        TDeviceBrowser browser(&form, &keeper, [] { return std::string(); });
        browser.show();
        browser.OpenFolder(folder);
        longest = std::max(longest, longestGapMs([&] { return !keeper.Indexing() && browser.BrandList->count() == Brands; }));
        if (browser.BrandList->count() != Brands)
            state.SkipWithError("the brands did not appear");
    }
    state.counters["max_event_ms"] = longest;
}

// The idle event loop for as long as an indexing takes: the baseline of max_event_ms.
void BM_IdleEventLoopGaps(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        const QDeadlineTimer deadline(300);
        longest = std::max(longest, longestGapMs([&] { return deadline.hasExpired(); }));
    }
    state.counters["max_event_ms"] = longest;
}

// The browser opened again: the kept index to 648 brands in the list.
void BM_SecondOpeningFromTheKeptIndex(benchmark::State &state)
{
    TDeviceIndexKeeper keeper;
    keeper.Request(copy());
    const QDeadlineTimer deadline(60000);
    while (keeper.Indexing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state) {
        TDeviceBrowser browser(nullptr, &keeper, [] { return std::string(); });
        browser.OpenFolder(copy());
        if (browser.BrandList->count() != Brands)
            state.SkipWithError("the kept index was not shown at once");
    }
}

BENCHMARK(BM_BrowserIndexesCopyOf3244Files)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleEventLoopGaps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SecondOpeningFromTheKeptIndex)->Unit(benchmark::kMillisecond);

} // namespace
