/*
 * Parses the command line and either answers it at once or lets the helper start. answerOptions
 * copies argv into a QStringList, refuses what the parser cannot take with exit code 2, then takes
 * the first action that fits: help, version, a trigger, or none. An empty result means the caller
 * goes on starting up; any value is the exit code.
 */
#include "platform/linux/system/CommandLineOptions.h"

#include <algorithm>
#include <cstdio>

#include <QCommandLineParser>

#include "platform/linux/dbus/TriggerCommand.h"

namespace linuxlayer {

namespace {

constexpr std::string_view helpText =
    "Использование: dictation-helper [--help | --version | --toggle | --history]\n"
    "\n"
    "Фоновый помощник диктовки. Его запускает родительская программа и говорит с ним строками\n"
    "JSON через стандартные ввод и вывод; журнал пишется в стандартный поток ошибок.\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "      --version  показать версию и выйти\n"
    "      --toggle   начать или закончить диктовку в запущенном помощнике, как его\n"
    "                 хоткей записи\n"
    "      --history  попросить у запущенного помощника список транскрибаций, как его\n"
    "                 второй хоткей\n"
    "\n"
    "--toggle и --history назначают на сочетание клавиш в настройках рабочего стола (GNOME,\n"
    "KDE, sway, Hyprland); помощник слышит их по сеансовой шине D-Bus. Без запущенного\n"
    "помощника команда говорит об этом и завершается с кодом 1.\n";

int refuse(const QString& message) {
    std::fprintf(stderr, "dictation-helper: %s; см. --help\n", message.toLocal8Bit().constData());
    return 2;
}

// What the parser could not take, as the user wrote it: an unknown option, a word that is none, or
// an option given a value.
QString unknownArgument(const QCommandLineParser& parser, const QStringList& arguments) {
    // Parsing also fails for a known option given a value it does not take, and then this list is
    // empty, so the checks below go on to look for the word itself.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();  // a copy: the list is a temporary
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    if (!parser.positionalArguments().isEmpty()) return parser.positionalArguments().front();
    // For "--help=1" there is no unknown name and no positional word, so the word holding '=' is
    // reported. The search starts after the program's own name.
    const auto valued = std::find_if(arguments.begin() + 1, arguments.end(),
                                     [](const QString& arg) { return arg.startsWith('-') && arg.contains('='); });
    return valued != arguments.end() ? *valued : arguments.back();
}

}  // namespace

std::optional<int> answerOptions(int& argc, char** argv, std::string_view versionNumber) {
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption toggle(QStringLiteral("toggle"));
    const QCommandLineOption history(QStringLiteral("history"));
    QCommandLineParser parser;
    parser.addOptions({help, version, toggle, history});
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // parse() reports failure instead of printing and exiting as process() would. It accepts plain
    // words, so "dictation-helper foo" is refused only by the second test.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("неизвестный параметр «%1»").arg(unknownArgument(parser, arguments)));
    }
    const bool toggled = parser.isSet(toggle);
    // Tested before help and version, so the contradictory pair gives code 2 even next to --help.
    if (toggled && parser.isSet(history)) return refuse(QStringLiteral("--toggle и --history нельзя указать вместе"));
    // Help comes before version and the triggers: "--help --toggle" prints the text and sends
    // nothing.
    if (parser.isSet(help)) {
        std::fwrite(helpText.data(), 1, helpText.size(), stdout);
    } else if (parser.isSet(version)) {
        std::printf("dictation-helper %.*s\n", static_cast<int>(versionNumber.size()), versionNumber.data());
    } else if (toggled || parser.isSet(history)) {
        return sendTrigger(toggled ? platform::TriggerAction::toggle : platform::TriggerAction::history, argc, argv);
    } else {
        return std::nullopt;
    }
    // Output is buffered, so a failed write, as on a full disk, may show only here; it turns into
    // code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace linuxlayer
