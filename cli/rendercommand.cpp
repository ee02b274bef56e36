// render: a code typed by its protocol and parameters, written in an exchange format.
#include "cli/clioutput.h"
#include "cli/codeinput.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/typedcode.h"

// Checks all option combinations before rendering anything, then builds the record from the
// protocol and its PARAM=VALUE words and exports it once in the chosen format. After that it does
// exactly one of three things: saves, writes to a file, or prints. Because the export runs before
// the save branch, a code the chosen format rejects fails with an "export" error and nothing is
// stored, even though the save itself never uses the exported text.
int RunRender(const QStringList &arguments)
{
    TCommandLine line(QStringLiteral("render PROTOCOL [PARAM=VALUE...] [--to FORMAT] [--out FILE | --save NAME] [options]"),
                      QStringLiteral("Renders a code from its protocol and parameters (irtool-cli protocols lists them; "
                                     "values in decimal or 0x hexadecimal), e.g. render NEC1 D=4 F=8, as the code of one "
                                     "press, and prints it, writes it to FILE or keeps it in the code library."));
    line.Add({QStringLiteral("to"), QStringLiteral("Output format: %1 (default raw).").arg(FormatNames()), QStringLiteral("format")});
    line.Add({QStringLiteral("out"), QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("file")});
    line.Add({QStringLiteral("save"), QStringLiteral("Keep the code under NAME in the code library."), QStringLiteral("name")});
    line.Add({QStringLiteral("library"), QStringLiteral("The library for --save (default: the window's library)."),
              QStringLiteral("file")});
    line.Add({QStringLiteral("remote"), QStringLiteral("The remote the code belongs to, for --save."), QStringLiteral("name")});
    // The --json flag is read from the raw arguments, not from the parsed line, so failures raised
    // during parsing are already reported in the requested form.
    TCliOutput out(QStringLiteral("render"), arguments.contains(QStringLiteral("--json")));
    try {
        if (!line.Parse(arguments))
            return ExitSuccess;
        if (line.Positional().isEmpty())
            UsageError(QStringLiteral("name the protocol, e.g. render NEC1 D=4 F=8"));
        // The format name is lower-cased before lookup, so --to RAW and --to raw are the same;
        // without --to it is "raw".
        const QString to = line.IsSet(QStringLiteral("to")) ? line.Value(QStringLiteral("to")).toLower() : QStringLiteral("raw");
        const std::optional<TCodeFormat> format = FormatByName(to);
        if (!format)
            UsageError(QStringLiteral("--to wants %1, not \"%2\"").arg(FormatNames(), to));
        if (line.IsSet(QStringLiteral("out")) && line.IsSet(QStringLiteral("save")))
            UsageError(QStringLiteral("give --out or --save, not both"));
        // --library and --remote only mean something for a save, so either one without --save is a
        // usage error rather than being silently ignored.
        if ((line.IsSet(QStringLiteral("library")) || line.IsSet(QStringLiteral("remote"))) && !line.IsSet(QStringLiteral("save")))
            UsageError(QStringLiteral("--library and --remote go with --save NAME"));
        if (line.IsSet(QStringLiteral("save")) && line.Value(QStringLiteral("save")).trimmed().isEmpty())
            UsageError(QStringLiteral("--save wants a name"));
        // The first positional word is the protocol and the rest are its PARAM=VALUE words; the
        // record comes back named after its protocol.
        TCodeRecord record = TypedCodeRecord(line.Positional().first(), line.Positional().mid(1));
        // The export is of this single record; its Text is what --out writes and what plain output
        // prints.
        const TExport exported = ExportCodes(*format, {record}, QStringLiteral("remote"));
        if (!exported.Error.isEmpty())
            throw ECliError(ExitFailure, QStringLiteral("export"), exported.Error);
        QJsonArray durations;
        for (int d : record.Code.DurationsUs)
            durations.append(d);
        // These fields are common to all three outcomes; each branch below adds its own key
        // (library, file or text).
        QJsonObject fields{{QStringLiteral("protocol"), record.Protocol},
                           {QStringLiteral("carrier_hz"), record.Code.CarrierHz},
                           {QStringLiteral("durations_us"), durations},
                           {QStringLiteral("format"), to}};
        if (line.IsSet(QStringLiteral("save"))) {
            // The --save name replaces the protocol-derived name that TypedCodeRecord gave the
            // record.
            record.Name = line.Value(QStringLiteral("save"));
            record.Remote = line.Value(QStringLiteral("remote"));
            const QString library = line.IsSet(QStringLiteral("library")) ? line.Value(QStringLiteral("library")) : DefaultCodeLibraryPath();
            PutIntoLibrary(library, {record});
            fields.insert(QStringLiteral("library"), library);
            // The stored record is the rendered code itself, so --to has no effect on what goes
            // into the library; it only sets the "format" field.
            out.Result(fields, QStringLiteral("%1 saved as \"%2\" in %3").arg(record.Protocol, record.Name, library));
            return ExitSuccess;
        }
        if (line.IsSet(QStringLiteral("out"))) {
            const QString target = line.Value(QStringLiteral("out"));
            if (const QString error = WriteCodeFile(target, exported.Text); !error.isEmpty())
                throw ECliError(ExitFailure, QStringLiteral("write"), error);
            fields.insert(QStringLiteral("file"), target);
            out.Result(fields, QStringLiteral("%1 written to %2").arg(record.Protocol, target));
            return ExitSuccess;
        }
        // Without --json only the exported text is printed, with no status line, so the output can
        // be redirected straight into a code file.
        fields.insert(QStringLiteral("text"), QString::fromUtf8(exported.Text));
        if (line.Json())
            out.Result(fields, QString());
        else
            WriteOut(QString::fromUtf8(exported.Text));
        return ExitSuccess;
    } catch (const ECliError &error) {
        return out.Failure(error);
    }
}
