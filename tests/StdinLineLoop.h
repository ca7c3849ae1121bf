#pragma once
// The main loop of a test driver: lines from stdin, each answered with one line on stdout, on the
// real desktop layer's loop, so that the driver's calls run where the helper's would.
#include <unistd.h>
#include <functional>
#include <iostream>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "platform/RunLoop.h"
#include "platform/linux/LinuxDesktop.h"

// Runs `run` (the Qt loop until `loop` stops) and answers stdin until it ends. `answer` gets
// every non-empty line and returns the reply line.
inline void runStdinLineLoop(platform::RunLoop& loop, const std::function<void()>& run, const std::string& readyLine,
                             const std::function<std::string(const std::string&)>& answer) {
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            loop.stop();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty()) std::cout << answer(line) << std::endl;
        }
    });
    std::cout << readyLine << std::endl;
    run();
}

inline void runStdinLineLoop(linuxlayer::LinuxDesktop& layer, const std::string& readyLine,
                             const std::function<std::string(const std::string&)>& answer) {
    runStdinLineLoop(
        layer.desktop().loop, [&] { layer.run(); }, readyLine, answer);
}
