// irtool-cli: the module's learning, sending and set-up for scripts and terminals.
#include "cli/clioutput.h"
#include "cli/commands.h"

#include <QCoreApplication>

#include <functional>
#include <map>

namespace {

// Printed to standard error with ExitUsage when no command or an unknown one is given, and to
// standard output with success for --help or help.
const char *const Overview =
    "Usage: irtool-cli COMMAND [options]   (irtool-cli COMMAND --help for its options)\n"
    "\n"
    "Commands:\n"
    "  learn         make a module learn a remote's signal and print the code\n"
    "  learn-remote  learn a list of buttons one after the other into one file\n"
    "  send          send a code to a module, which emits it\n"
    "  identify      name the protocol of codes in a file or on standard input\n"
    "  convert       convert codes between Pronto, raw, CSV, LIRC, signal files and the library\n"
    "  protocols     list the protocols a code can be typed in, with their parameters\n"
    "  render        write a code typed by its protocol and parameters (render NEC1 D=4 F=8)\n"
    "  config        read or write a module's network parameters (config read|write)\n"
    "\n"
    "Exit codes: 0 success, 1 failure, 2 wrong command line. --json prints one JSON object.\n"
    "irtool-cli --version prints the version.\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program's own name is dropped; the command's name stays first, as each Run function
    // expects.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Lookup in this map is exact and case-sensitive, so only these lowercase names select a
    // command.
    const std::map<QString, std::function<int(const QStringList &)>> commands{
        {QStringLiteral("learn"), RunLearn},
        {QStringLiteral("send"), RunSend},
        {QStringLiteral("config"), RunConfig},
        {QStringLiteral("identify"), RunIdentify},
        {QStringLiteral("convert"), RunConvert},
        {QStringLiteral("learn-remote"), RunLearnRemote},
        {QStringLiteral("protocols"), RunProtocols},
        {QStringLiteral("render"), RunRender},
    };
    if (arguments.isEmpty()) {
        WriteErr(QString::fromUtf8(Overview));
        return ExitUsage;
    }
    // Only the first argument is checked, so irtool-cli send --help reaches RunSend.
    if (arguments.first() == QStringLiteral("--help") || arguments.first() == QStringLiteral("help")) {
        WriteOut(QString::fromUtf8(Overview));
        return ExitSuccess;
    }
    if (arguments.first() == QStringLiteral("--version")) {
        // IRTOOL_VERSION has to expand to a string literal, since it is pasted between the two
        // literals.
        WriteOut(QStringLiteral("irtool-cli " IRTOOL_VERSION "\n"));
        return ExitSuccess;
    }
    const auto command = commands.find(arguments.first());
    if (command == commands.end()) {
        WriteErr(QStringLiteral("irtool-cli: unknown command \"%1\"\n\n").arg(arguments.first()) + QString::fromUtf8(Overview));
        return ExitUsage;
    }
    // The command's exit code becomes the program's.
    return command->second(arguments);
}
