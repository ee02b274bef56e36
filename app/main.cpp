#include "app/application.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/language.h"
#include "app/messagebox.h"

#include <QCommandLineParser>
#include <QTimer>

#include <cstring>

namespace {

// --help and --version are answered before the window system is touched, so that they work on a
// machine without a display (the manual page is made from them at build time). Everything else on
// the command line is Qt's (-platform, -style, ...), and the window takes it as it always did.
bool asksForInformation(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char *option : {"--help", "-h", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

int answerInformation(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(IRTOOL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The window for learning infrared modules on the network: links to modules over TCP (as a client\n"
        "to one module, or as a server that modules dial into), makes a module learn a remote-control\n"
        "signal and draws its pulse timing on a four-channel chart, sends stored codes back for emission,\n"
        "keeps codes in a library and exchanges them in common file formats, and sets a module's network\n"
        "parameters over a serial line or the network. The windows speak Chinese or English, as the\n"
        "locale or the menu \"语言 / Language\" says. Qt's own options (-platform, -style, ...) are accepted."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(core);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForInformation(argc, argv))
        return answerInformation(argc, argv);
    TApplication app(argc, argv);
    TForm1 form1;
    TForm2 form2(&form1);
    form1.SetConfigWindow(&form2);
    language::Apply(language::AtStart(form2.SettingsPath()));
    // The windows take the language before they are first seen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    form1.show();
    if (form2.SettingsFolderIsNew()) {
        const QString text = form2.SettingsFolderNotice();
        QTimer::singleShot(0, &form1, [&form1, text] { ShowInformation(&form1, text, ProgramTitleText()); });
    }
    return app.exec();
}
