// Picks the desktop layer, builds the application delegate and runs the loop.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include <QCommandLineParser>

#include "AppDelegate.h"
#include "Log.h"
#include "ParentProtocol.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/dbus/TriggerCommand.h"
#include "platform/linux/system/PipeParentLink.h"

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
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();  // a copy: the list is a temporary
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    if (!parser.positionalArguments().isEmpty()) return parser.positionalArguments().front();
    const auto valued = std::find_if(arguments.begin() + 1, arguments.end(),
                                     [](const QString& arg) { return arg.startsWith('-') && arg.contains('='); });
    return valued != arguments.end() ? *valued : arguments.back();
}

// The options answer and exit before anything reaches for the display, the buses or the sound
// server, so a packager's or a user's check works on a machine with no desktop at all; the trigger
// reaches for the session bus alone. Returns the exit code when the helper is not to run.
std::optional<int> answerOptions(int& argc, char** argv) {
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption toggle(QStringLiteral("toggle"));
    const QCommandLineOption history(QStringLiteral("history"));
    QCommandLineParser parser;
    parser.addOptions({help, version, toggle, history});
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("неизвестный параметр «%1»").arg(unknownArgument(parser, arguments)));
    }
    const bool toggled = parser.isSet(toggle);
    if (toggled && parser.isSet(history)) return refuse(QStringLiteral("--toggle и --history нельзя указать вместе"));
    if (parser.isSet(help)) {
        std::fwrite(helpText.data(), 1, helpText.size(), stdout);
    } else if (parser.isSet(version)) {
        std::puts("dictation-helper " DICTATION_VERSION);
    } else if (toggled || parser.isSet(history)) {
        return linuxlayer::sendTrigger(toggled ? platform::TriggerAction::toggle : platform::TriggerAction::history,
                                       argc, argv);
    } else {
        return std::nullopt;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto code = answerOptions(argc, argv)) return *code;
    // A saved clipboard (megabytes of images) must go back to the system once it is restored:
    // blocks this large are mapped on their own, and unmapped when freed, whatever sizes came
    // before (by default glibc raises the threshold to the largest block freed, and keeps those).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    const int protocolFd = linuxlayer::PipeParentLink::guardStandardOutput();
    // The layer comes first: it settles how signals reach the main thread before any thread starts.
    linuxlayer::LinuxDesktop layer(argc, argv);
    // Never destroyed: on the way out its writer may be stuck in a write to a parent that has
    // stopped reading, and a destructor joining it would keep the process from ending.
    auto& link = *new linuxlayer::PipeParentLink(layer.desktop().loop, 0, protocolFd);

    ParentProtocol parent(link);
    AppDelegate delegate(layer.desktop(), link, parent);
    layer.onAbruptExit([&] {
        Diag::log("связь с дисплеем потеряна — выходим");
        delegate.requestTermination();
        link.flushBeforeExit();
    });
    delegate.start();
    layer.run();

    // Bounded, so a parent that has stopped reading cannot hold the helper. The teardown that
    // follows still runs (it hands the clipboard to a manager); nothing in it waits for the
    // writers, which live on, leaked, until the process ends.
    link.flushBeforeExit();
    return 0;
}
