/*
 * Gives send and render a shared --protocol option and turns a protocol name plus PARAM=VALUE
 * words into a code record. Malformed words and render failures both end as "bad-code" failures.
 */
#include "cli/typedcode.h"

#include "cli/clioutput.h"
#include "core/protocolcode.h"

QCommandLineOption ProtocolOption()
{
    return {QStringLiteral("protocol"),
            QStringLiteral("The code by its protocol, with its parameters as PARAM=VALUE arguments (irtool-cli protocols "
                           "lists them), e.g. --protocol NEC1 D=4 F=8."),
            QStringLiteral("name")};
}

TCodeRecord TypedCodeRecord(const QString &protocol, const QStringList &words)
{
    irp::TParameters parameters;
    if (const std::optional<QString> error = ReadParameterWords(words, parameters))
        throw ECliError(ExitFailure, QStringLiteral("bad-code"), *error);
    TTypedCode typed = RenderTypedCode(protocol, parameters);
    if (!typed.Ok())
        throw ECliError(ExitFailure, QStringLiteral("bad-code"), QStringLiteral("%1: %2").arg(protocol, typed.Error));
    TCodeRecord record;
    // Name and Protocol both take the name RenderTypedCode returns, not the typed argument; render
    // --save later overwrites Name.
    record.Name = typed.Protocol;
    record.Protocol = typed.Protocol;
    record.Code = std::move(typed.Code);
    return record;
}
