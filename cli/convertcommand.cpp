// convert: codes from one exchange format (or a library, or a module's reply) to another.
#include "cli/clioutput.h"
#include "cli/codeinput.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/typedcode.h"

// Parses the line, picks the input (a file, standard input or a code typed by protocol), exports
// it to the chosen format or to a library, and writes it to standard output or to --out with a
// result message. Any ECliError thrown on the way becomes the exit code out.Failure returns.
int RunConvert(const QStringList &arguments)
{
    TCommandLine line(QStringLiteral("convert --to FORMAT [FILE | - | --protocol NAME [PARAM=VALUE...]] [--out FILE] [options]"),
                      QStringLiteral("Converts the codes of FILE, or of standard input without one, to another format. "
                                     "The input's format is told by its contents: a module's reply as hex text, a code "
                                     "library, Pronto, raw, CSV, LIRC, a signal file, Global Caché sendir, Broadlink packets (base64 or hex), a Home Assistant Broadlink code store, Tasmota raw or a device file of the device database "
                                     "(codes/<Brand>/<Type>/<device>,<subdevice>.csv). --protocol takes a code typed by its protocol and "
                                     "parameters instead of a file."));
    line.Add({QStringLiteral("to"), QStringLiteral("Output format: %1, or library.").arg(FormatNames()), QStringLiteral("format")});
    line.Add({QStringLiteral("out"), QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("file")});
    line.Add({QStringLiteral("remote"), QStringLiteral("Remote name for LIRC files and the library (default: remote)."),
              QStringLiteral("name")});
    line.Add(ProtocolOption());
    // --json is looked for in the raw arguments before parsing, so even a failure to parse is
    // reported as JSON.
    TCliOutput out(QStringLiteral("convert"), arguments.contains(QStringLiteral("--json")));
    try {
        // When Parse returns false the command ends with success and does nothing more.
        if (!line.Parse(arguments))
            return ExitSuccess;
        if (!line.IsSet(QStringLiteral("to")))
            UsageError(QStringLiteral("name the output format with --to %1|library").arg(FormatNames()));
        const QString to = line.Value(QStringLiteral("to")).toLower();
        const std::optional<TCodeFormat> format = FormatByName(to);
        // Example: --to Library is lowered to library, matches no format, and is taken as the
        // library target.
        if (!format && to != QLatin1String("library"))
            UsageError(QStringLiteral("--to wants %1 or library, not \"%2\"").arg(FormatNames(), to));
        // With --protocol the positional arguments are PARAM=VALUE pairs, so more than one is
        // allowed.
        if (line.Positional().size() > 1 && !line.IsSet(QStringLiteral("protocol")))
            UsageError(QStringLiteral("convert reads one file, not %1").arg(line.Positional().size()));
        // Standard output cannot carry both the JSON result and the converted text.
        if (line.Json() && !line.IsSet(QStringLiteral("out")))
            UsageError(QStringLiteral("--json needs --out: standard output carries the JSON result"));
        // No file means standard input, which messages call standard input.
        const QString path = line.Positional().value(0, QStringLiteral("-"));
        const QString remote = line.Value(QStringLiteral("remote")).isEmpty() ? QStringLiteral("remote") : line.Value(QStringLiteral("remote"));

        std::vector<TCodeRecord> records = line.IsSet(QStringLiteral("protocol"))
            ? std::vector<TCodeRecord>{TypedCodeRecord(line.Value(QStringLiteral("protocol")), line.Positional())}
            : CodesFromText(ReadInput(path), path == QLatin1String("-") ? QStringLiteral("standard input") : path, out);
        // Only an explicit --remote overrides each record's remote; the default name is still
        // passed to ExportCodes.
        if (line.IsSet(QStringLiteral("remote")))
            for (TCodeRecord &r : records)
                r.Remote = remote;
        QByteArray text;
        if (format) {
            const TExport exported = ExportCodes(*format, records, remote);
            if (!exported.Error.isEmpty())
                throw ECliError(ExitFailure, QStringLiteral("export"), exported.Error);
            // A note from the export is shown as progress, not as a failure.
            if (!exported.Note.isEmpty())
                out.Progress(exported.Note);
            text = exported.Text;
        } else {
            text = FormatCodeLibrary(records);
        }
        // Without --out the text goes to standard output and no result message is printed.
        if (!line.IsSet(QStringLiteral("out"))) {
            WriteOut(QString::fromUtf8(text));
            return ExitSuccess;
        }
        const QString target = line.Value(QStringLiteral("out"));
        if (const QString error = WriteCodeFile(target, text); !error.isEmpty())
            throw ECliError(ExitFailure, QStringLiteral("write"), error);
        out.Result({{QStringLiteral("file"), target}, {QStringLiteral("codes"), static_cast<int>(records.size())},
                    {QStringLiteral("format"), to}},
                   QStringLiteral("%1 code(s) written to %2").arg(records.size()).arg(target));
        return ExitSuccess;
    } catch (const ECliError &error) {
        return out.Failure(error);
    }
}
