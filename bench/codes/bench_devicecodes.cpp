// Reading a copy of the device database into codes, beside two plain reads of the same files split
// into fields in the same run, as processor time: the file read whole and split with
// QByteArray::split into lines and fields, as a program would ("x_plain_split"), and the stricter
// split into views of the read text that allocates nothing ("x_view_split"). The copy is generated in a temporary folder: 3244
// device files of 648 brands, some 114,000 rows of the protocols most device files use, with
// valid parameters and one refused row in about 500. Also: indexing the copy's folders, and one
// device file's rows rendered for the browser's list, beside the plain split of that file.
#include "core/devicedatabase.h"
#include "core/formats/devicecodes.h"
#include "core/irp/protocoltable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <string_view>

namespace {

constexpr int Files = 3244;
constexpr int Brands = 648;
constexpr int Rows = 114155;
constexpr unsigned Seed = 20261211;

// Protocol and share of the device files, roughly as the public copy has them.
struct TMix {
    const char *Protocol;
    int Weight;
};
const TMix Mix[] = {{"NEC1", 34}, {"RC5", 10}, {"NEC2", 5}, {"JVC", 4}, {"Sony12", 8}, {"Sony15", 2}, {"Sony20", 2},
                    {"RC6", 5}, {"Panasonic", 6}, {"Denon", 3}, {"Sharp", 3}, {"NECx2", 5}, {"RCA", 3},
                    {"Denon-K", 2}, {"Samsung20", 1}, {"Mitsubishi", 1}, {"Dish_Network", 1}, {"Tivo unit=0", 1},
                    {"NEC1-f16", 2}, {"Aiwa", 1}, {"Kathrein", 1}};

// A value in the parameter's range; -1 (not given) for a parameter the protocol does not have,
// and half of the time for one that has a default.
qint64 value(const irp::TProtocolEntry &e, const char *name, std::mt19937 &random)
{
    for (const irp::TParameterSpec &s : e.Tree->Parameters)
        if (s.Name == name)
            return s.Default && random() % 2 ? -1 : std::uniform_int_distribution<qint64>(s.Min, s.Max)(random);
    return -1;
}

struct TCopy {
    QTemporaryDir Dir;
    QStringList Paths;
    QString Largest; // the file with the most rows

    TCopy()
    {
        std::mt19937 random(Seed);
        int total = 0;
        for (const TMix &m : Mix)
            total += m.Weight;
        int largestRows = 0;
        for (int file = 0; file < Files; ++file) {
            int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
            const TMix *mix = &Mix[0];
            for (const TMix &m : Mix)
                if ((pick -= m.Weight) < 0) {
                    mix = &m;
                    break;
                }
            const QString name = QString::fromLatin1(mix->Protocol);
            const irp::TProtocolEntry &e = *irp::TProtocolTable::Standard().Find(name.section(u' ', 0, 0));
            const char *second = name.startsWith(QLatin1String("Dish")) ? "U" : "S";
            const qint64 d = name.startsWith(QLatin1String("Tivo")) ? 133 : value(e, "D", random);
            const qint64 s = value(e, second, random);
            const int rows = Rows / Files + (file < Rows % Files ? 1 : 0);
            QByteArray text = "functionname,protocol,device,subdevice,function\n";
            for (int row = 0; row < rows; ++row) {
                const bool refused = random() % 500 == 0;
                text += "KEY_" + QByteArray::number(row) + ',' + (refused ? QByteArray("Unheard") : name.toLatin1()) + ','
                    + QByteArray::number(d) + ',' + QByteArray::number(s) + ',' + QByteArray::number(value(e, "F", random)) + '\n';
            }
            const QString folder = QStringLiteral("codes/Brand %1/Type %2").arg(file % Brands).arg(file / Brands);
            QDir(Dir.path()).mkpath(folder);
            const QString path = Dir.filePath(QStringLiteral("%1/%2,%3.csv").arg(folder).arg(d).arg(s));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
                qFatal("cannot write %s", qPrintable(path));
            Paths << path;
            if (rows > largestRows)
                Largest = path, largestRows = rows;
        }
    }
};

const TCopy &copy()
{
    static const TCopy c;
    return c;
}

// The baselines: the file read whole, its lines split into their fields.
size_t plainSplit(const QByteArray &text)
{
    size_t fields = 0;
    for (const QByteArray &line : text.split('\n'))
        fields += size_t(line.split(',').size());
    return fields;
}

size_t viewSplit(const QByteArray &text)
{
    size_t fields = 0;
    std::string_view rest(text.constData(), size_t(text.size()));
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (size_t comma = line.find(','); ; comma = line.find(',')) {
            benchmark::DoNotOptimize(line.substr(0, comma));
            ++fields;
            if (comma == std::string_view::npos)
                break;
            line.remove_prefix(comma + 1);
        }
    }
    return fields;
}

size_t readCopy(size_t (*split)(const QByteArray &))
{
    size_t fields = 0;
    for (const QString &path : copy().Paths) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            fields += split(f.readAll());
    }
    return fields;
}

// Processor time, which the other developers' builds on this machine do not lengthen.
template <typename Work>
double secondsOf(Work work)
{
    const std::clock_t start = std::clock();
    work();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_PlainSplitOfCopy(benchmark::State &state)
{
    copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(readCopy(plainSplit));
}

void BM_ReadCopyIntoCodes(benchmark::State &state)
{
    irp::TProtocolTable::Standard();
    copy();
    size_t records = 0, refused = 0;
    double read = 0, plain = 0, view = 0;
    for (auto _ : state) {
        records = refused = 0;
        read += secondsOf([&] {
            for (const QString &path : copy().Paths) {
                const TImport in = ReadDeviceFile(path);
                records += in.Records.size();
                refused += in.Refused.size();
            }
        });
        state.PauseTiming();
        plain += secondsOf([] { benchmark::DoNotOptimize(readCopy(plainSplit)); });
        view += secondsOf([] { benchmark::DoNotOptimize(readCopy(viewSplit)); });
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = read / double(state.iterations());
    state.counters["files"] = copy().Paths.size();
    state.counters["codes"] = double(records);
    state.counters["refused"] = double(refused);
    state.counters["x_plain_split"] = read / plain;
    state.counters["x_view_split"] = read / view;
}

void BM_IndexCopy(benchmark::State &state)
{
    const QString folder = copy().Dir.path();
    size_t files = 0;
    for (auto _ : state)
        files = IndexDeviceDatabase(folder).FileCount();
    state.counters["files"] = double(files);
}

void BM_RenderOneDevice(benchmark::State &state)
{
    irp::TProtocolTable::Standard();
    QFile f(copy().Largest);
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    const auto import = [&] { return ImportDeviceCodes(text, QStringLiteral("Brand Type 1,-1")); };
    size_t rows = 0;
    for (auto _ : state)
        rows = import().Records.size();
    // In batches, so that the processor clock's steps are small beside them.
    constexpr int Batch = 300;
    const double read = secondsOf([&] { for (int i = 0; i < Batch; ++i) benchmark::DoNotOptimize(import()); });
    const double plain = secondsOf([&] { for (int i = 0; i < Batch; ++i) benchmark::DoNotOptimize(plainSplit(text)); });
    const double view = secondsOf([&] { for (int i = 0; i < Batch; ++i) benchmark::DoNotOptimize(viewSplit(text)); });
    state.counters["rows"] = double(rows);
    state.counters["x_plain_split"] = read / plain;
    state.counters["x_view_split"] = read / view;
}

} // namespace

BENCHMARK(BM_PlainSplitOfCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCopyIntoCodes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOneDevice)->Unit(benchmark::kMillisecond);
