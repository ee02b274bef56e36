/*
 * Compares captures of one code duration by duration and decides whether they carry the same data.
 * CompareCodes records each code's count, walks the positions up to the shortest count, takes the
 * spread between the longest and shortest duration at each position, keeps the largest spread and
 * lists the positions that withinTolerance refuses. It then asks IdentifyCode about each capture:
 * equal decodes decide SameData, and the timings decide only when some capture is not recognised.
 * CompareLogLines turns a finished comparison into translated log text and reads only what
 * CompareCodes filled in.
 */
#include "core/codecompare.h"

#include "core/protocols/protocols.h"
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>

namespace {

// Integer arithmetic, so that a spread of exactly the tolerance agrees on every machine.
bool withinTolerance(int spreadUs, int shortestUs, const TCompareTolerance &tolerance)
{
    // The floor is tested first: with the default 25 % and 100 µs, marks of 300 and 390 µs spread
    // by 90 µs and agree, although 90 exceeds 25 % of 300 (75).
    if (spreadUs <= tolerance.FloorUs)
        return true;
    // Cross-multiplied instead of divided, and widened to 64 bits so that spread times 100 cannot
    // overflow; e.g. 1700 against 2250 spreads by 550, and 55000 > 25 × 1700 = 42500, so they
    // disagree.
    return qint64(spreadUs) * 100 <= qint64(tolerance.Percent) * shortestUs;
}

bool sameTimings(const TCodeComparison &c)
{
    // Timings alone mean the same data only when every code has the same number of durations and
    // no compared position lies outside the tolerance.
    return !c.CountsDiffer() && c.Outside.empty();
}

// Recognised codes carry the same data when their decodes are equal, whatever their timings: a
// held button adds repeat frames, and one receiver stretches marks more than another. Null when
// any code is not recognised.
std::optional<bool> sameDecodes(const std::vector<std::optional<TProtocolCode>> &decoded)
{
    for (const std::optional<TProtocolCode> &code : decoded) {
        // One unrecognised code makes the whole answer null, so CompareCodes falls back on the
        // timings for all codes, not just that one.
        if (!code)
            return std::nullopt;
        // Each decode is held against the first one; an empty list never reaches front() because
        // the loop does not run.
        if (!(*code == *decoded.front()))
            return false;
    }
    return true;
}

} // namespace

bool TCodeComparison::CountsDiffer() const
{
    // True when any two neighbouring counts differ, which is the same as the counts not all being
    // equal; an empty or single list never differs.
    return std::adjacent_find(Counts.begin(), Counts.end(), std::not_equal_to<>()) != Counts.end();
}

bool DurationsAgree(int aUs, int bUs, const TCompareTolerance &tolerance)
{
    return withinTolerance(std::abs(aUs - bUs), std::min(aUs, bUs), tolerance);
}

TCodeComparison CompareCodes(const std::vector<std::vector<int>> &codesUs, const TCompareTolerance &tolerance)
{
    TCodeComparison out;
    // No codes: the default result, with nothing compared, index -1 and SameData false.
    if (codesUs.empty())
        return out;
    out.Counts.reserve(codesUs.size());
    for (const std::vector<int> &code : codesUs)
        out.Counts.push_back(static_cast<int>(code.size()));
    // Only positions present in every code are compared; e.g. counts 68 and 4 compare just the
    // first 4 positions.
    out.ComparedCount = *std::min_element(out.Counts.begin(), out.Counts.end());
    for (int i = 0; i < out.ComparedCount; ++i) {
        int shortest = codesUs.front()[i];
        int longest = shortest;
        for (const std::vector<int> &code : codesUs) {
            shortest = std::min(shortest, code[i]);
            longest = std::max(longest, code[i]);
        }
        const int spread = longest - shortest;
        // The first position always sets the largest deviation, since the index is still -1, even
        // with a spread of 0; later ones replace it only when strictly larger, so ties keep the
        // earliest.
        if (out.LargestDeviationIndex < 0 || spread > out.LargestDeviationUs) {
            out.LargestDeviationUs = spread;
            // A shortest duration of 0 or less gives a percentage of 0 instead of a division by
            // it.
            out.LargestDeviationPercent = shortest > 0 ? 100.0 * spread / shortest : 0;
            out.LargestDeviationIndex = i;
        }
        if (!withinTolerance(spread, shortest, tolerance))
            out.Outside.push_back(i);
    }
    std::vector<std::optional<TProtocolCode>> decoded;
    for (const std::vector<int> &code : codesUs) {
        // Every capture is identified, even when the timings already differ, because decodes take
        // precedence for SameData and Protocols needs one entry per code.
        decoded.push_back(IdentifyCode(code));
        out.Protocols << (decoded.back() ? ProtocolHint(*decoded.back()) : QString());
    }
    out.SameData = sameDecodes(decoded).value_or(sameTimings(out));
    return out;
}

QStringList CompareLogLines(const QStringList &names, const TCodeComparison &c, const TCompareTolerance &tolerance)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("CodeCompare", source); };
    QStringList lines{QString(), text(QT_TRANSLATE_NOOP("CodeCompare", "比较红外数据：%1"))
                                     .arg(names.join(text(QT_TRANSLATE_NOOP("CodeCompare", "、"))))};
    lines << (c.SameData ? text(QT_TRANSLATE_NOOP("CodeCompare", "解码数据相同......"))
                         : text(QT_TRANSLATE_NOOP("CodeCompare", "解码数据不同......")));
    // Skipped when nothing was compared: no codes, or a code without durations.
    if (c.LargestDeviationIndex >= 0) {
        lines << text(QT_TRANSLATE_NOOP("CodeCompare", "最大时长偏差：%1微秒（%2%），第 %3 个时长"))
                     .arg(c.LargestDeviationUs)
                     .arg(c.LargestDeviationPercent, 0, 'f', 1)
                     .arg(c.LargestDeviationIndex + 1);
    }
    if (c.CountsDiffer()) {
        QStringList counts;
        // Bounded by both lists, so a names list shorter or longer than the codes never indexes
        // past either.
        for (qsizetype k = 0; k < names.size() && k < qsizetype(c.Counts.size()); ++k)
            counts << text(QT_TRANSLATE_NOOP("CodeCompare", "%1 %2 个")).arg(names[k]).arg(c.Counts[size_t(k)]);
        lines << text(QT_TRANSLATE_NOOP("CodeCompare", "时长个数不同：%1，只比较前 %2 个"))
                     .arg(counts.join(text(QT_TRANSLATE_NOOP("CodeCompare", "，"))))
                     .arg(c.ComparedCount);
    }
    lines << text(QT_TRANSLATE_NOOP("CodeCompare", "超出容差（%1%，至少%2微秒）的时长：%3 个"))
                 .arg(tolerance.Percent)
                 .arg(tolerance.FloorUs)
                 .arg(c.Outside.size());
    for (qsizetype k = 0; k < names.size() && k < c.Protocols.size(); ++k) {
        lines << text(QT_TRANSLATE_NOOP("CodeCompare", "%1 协议：%2"))
                     .arg(names[k], c.Protocols[k].isEmpty() ? text(QT_TRANSLATE_NOOP("CodeCompare", "未识别")) : c.Protocols[k]);
    }
    return lines;
}
