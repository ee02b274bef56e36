// send: a code to a module, which emits it.
#include "cli/codeinput.h"
#include "cli/codetext.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/linkcommand.h"
#include "cli/protocoltext.h"
#include "cli/typedcode.h"
#include "core/moduleframe.h"
#include "core/replydecoder.h"

#include <QRegularExpression>

namespace {

// A module's reply typed as hex text starts with its two-digit frame start; anything else typed is
// a code in one of the exchange formats (a Pronto string, raw timings).
bool looksLikeReply(const QString &text)
{
    // The pattern needs two hex digits, after optional leading whitespace, followed by whitespace
    // or the end of the text. "A5 01 ..." matches, while a Pronto string's leading four-digit word
    // such as "0000 006C" does not, because its third character is a digit.
    static const QRegularExpression start(QStringLiteral("^\\s*[0-9A-Fa-f]{2}(\\s|$)"));
    return start.match(text).hasMatch();
}

// With --name, the first record of that name wins, and no match is a "not-found" failure naming
// the source. Without --name the source must hold exactly one code, so zero codes is an error too
// ("holds 0 codes").
TCodeRecord pick(std::vector<TCodeRecord> records, const TCommandLine &line, const QString &where)
{
    if (line.IsSet(QStringLiteral("name"))) {
        const QString name = line.Value(QStringLiteral("name"));
        for (const TCodeRecord &r : records)
            if (r.Name == name)
                return r;
        throw ECliError(ExitFailure, QStringLiteral("not-found"), QStringLiteral("%1: no code named \"%2\"").arg(where, name));
    }
    if (records.size() != 1)
        UsageError(QStringLiteral("%1 holds %2 codes: choose one with --name").arg(where).arg(records.size()));
    return records.front();
}

// Exactly one code source is allowed. --protocol is handled first because its positional words are
// PARAM=VALUE parameters, not code text, so they must not count as a second source.
TCodeRecord codeToSend(const TCommandLine &line, TCliOutput &out)
{
    if (line.IsSet(QStringLiteral("protocol"))) {
        if (line.IsSet(QStringLiteral("file")) || line.IsSet(QStringLiteral("library")))
            UsageError(QStringLiteral("give the code with --protocol, --file or --library, not several"));
        return TypedCodeRecord(line.Value(QStringLiteral("protocol")), line.Positional());
    }
    // Counts the remaining sources: inline text, --file and --library. Zero or more than one is a
    // usage error.
    const int sources = (line.Positional().isEmpty() ? 0 : 1) + (line.IsSet(QStringLiteral("file")) ? 1 : 0)
        + (line.IsSet(QStringLiteral("library")) ? 1 : 0);
    if (sources != 1)
        UsageError(QStringLiteral("give the code as text, with --file FILE, or with --library FILE --name NAME or "
                                  "--protocol NAME PARAM=VALUE..."));
    // A Pronto string or hex reply contains spaces, so without quotes it would arrive as several
    // positional words.
    if (line.Positional().size() > 1)
        UsageError(QStringLiteral("give the code's text as one argument, in quotes"));
    if (line.IsSet(QStringLiteral("library"))) {
        if (!line.IsSet(QStringLiteral("name")))
            UsageError(QStringLiteral("--library goes with --name NAME"));
        // --remote is optional here; when it is absent an empty remote is passed.
        return LibraryRecord(line.Value(QStringLiteral("library")), line.Value(QStringLiteral("name")),
                             line.IsSet(QStringLiteral("remote")) ? line.Value(QStringLiteral("remote")) : QString());
    }
    if (line.IsSet(QStringLiteral("file"))) {
        const QString path = line.Value(QStringLiteral("file"));
        const QByteArray text = ReadInput(path);
        // A file that looks like a module reply is checked twice before decoding: first that it
        // reads as hex, then that its bytes form an emittable frame. A broken reply therefore
        // fails with a "bad-file" error naming the path, rather than whatever CodesFromText would
        // report. The file is then decoded through CodesFromText either way.
        if (looksLikeReply(QString::fromUtf8(text))) {
            const THexReading reading = ReadHexText(QString::fromUtf8(text), path);
            if (!reading.Error.isEmpty())
                throw ECliError(ExitFailure, QStringLiteral("bad-file"), reading.Error);
            if (const QString problem = EmitFrameProblem(reading.Bytes); !problem.isEmpty())
                throw ECliError(ExitFailure, QStringLiteral("bad-file"), path + QStringLiteral(": ") + problem);
        }
        return pick(CodesFromText(text, path, out), line, path);
    }
    const QString text = line.Positional().first();
    // The same checks as for a file, but problems in typed text are usage errors, not failures.
    if (looksLikeReply(text)) {
        const THexReading reading = ReadHexText(text);
        if (!reading.Error.isEmpty())
            UsageError(reading.Error);
        if (const QString problem = EmitFrameProblem(reading.Bytes); !problem.isEmpty())
            UsageError(problem);
    }
    // Any failure while decoding or picking typed text, including pick's not-found, is reported
    // again as a usage error with the same message.
    try {
        return pick(CodesFromText(text.toUtf8(), QStringLiteral("the code"), out), line, QStringLiteral("the code"));
    } catch (const ECliError &error) {
        UsageError(QString::fromStdString(error.what()));
    }
}

} // namespace

int RunSend(const QStringList &arguments)
{
    TCommandLine line(QStringLiteral("send (--module HOST[:PORT] | --listen PORT [--from ADDRESS]) "
                                     "(CODE | --file FILE | --library FILE --name NAME | --protocol NAME [PARAM=VALUE...]) [options]"),
                      QStringLiteral("Sends a code to a module and waits until it has emitted it. CODE is the module's "
                                     "reply as hex text (as learn prints it) or a Pronto string; a FILE may hold any format "
                                     "identify reads (irtool-cli identify --help). A learned code is sent with the module's "
                                     "own bytes, any other code as the frame built from its durations. --protocol renders the code "
                                     "from its protocol and parameters (irtool-cli protocols lists them)."));
    line.AddLinkOptions();
    line.AddTimeout(10);
    line.Add({QStringLiteral("file"), QStringLiteral("Read the code from FILE (- for standard input)."), QStringLiteral("file")});
    line.Add({QStringLiteral("library"), QStringLiteral("Take the code from this code library."), QStringLiteral("file")});
    line.Add({QStringLiteral("name"), QStringLiteral("The code's name in the library or the file."), QStringLiteral("name")});
    line.Add({QStringLiteral("remote"), QStringLiteral("With --library: the remote the code belongs to."), QStringLiteral("name")});
    line.Add(ProtocolOption());
    TCliOutput out(QStringLiteral("send"), arguments.contains(QStringLiteral("--json")));
    try {
        if (!line.Parse(arguments))
            return ExitSuccess;
        const TCodeRecord record = codeToSend(line, out);
        // ReplyForCode builds the bytes to send. Per the command's help text, a learned code keeps
        // the module's own bytes and any other code is framed from its durations.
        const TFrameBuild frame = ReplyForCode(record.Code);
        if (!frame.Ok())
            throw ECliError(ExitFailure, QStringLiteral("bad-code"), QStringLiteral("%1: %2").arg(RecordTitle(record), frame.Error));
        // A shortened lead-out is only reported as progress; the send goes ahead.
        if (frame.ShortenedLeadOutUs > 0)
            out.Progress(LeadOutNotice(frame));
        const TLinkEndpoint endpoint = line.Endpoint();
        // One deadline covers both opening the link and the exchange, so --timeout bounds the
        // whole session rather than each step.
        const QDeadlineTimer deadline = line.Deadline();

        TModuleLink link([&](const QString &text) { out.Progress(text); });
        OpenOrFail(link, endpoint, deadline);
        // The exchange waits for the reply that reports emission finished; FailOn turns a failed
        // or timed-out exchange into the command's error.
        FailOn(link.Exchange(frame.Reply, [](TReplyKind kind) { return kind == rkEmitDone; }, deadline));
        out.Result({{QStringLiteral("module"), link.ModuleAddress()}, {QStringLiteral("bytes"), frame.Reply.size()},
                    {QStringLiteral("name"), record.Name}},
                   QStringLiteral("module %1 emitted %2 (%3 bytes)").arg(link.ModuleAddress(), RecordTitle(record)).arg(frame.Reply.size()));
        return ExitSuccess;
    } catch (const ECliError &error) {
        return out.Failure(error);
    }
}
