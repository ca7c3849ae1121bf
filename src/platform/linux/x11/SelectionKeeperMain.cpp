// The selection keeper: serves the selection the helper handed it at exit (see SelectionKeeper.h)
// until another program takes it or the display goes away, then ends.
#include <iostream>
#include <iterator>
#include <string>

#include <QCoreApplication>

#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/x11/SelectionKeeper.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/XcbConnection.h"

using namespace linuxlayer;

int main(int argc, char** argv) {
    // All of it before the display: the helper writes it and is gone.
    const std::string input(std::istreambuf_iterator<char>(std::cin), {});
    QCoreApplication application(argc, argv);
    XcbConnection x;
    auto kept = x.usable() ? readKeptSelection(x, input) : std::nullopt;
    if (!kept) return 1;
    QtRunLoop loop;
    X11SelectionOwner owner(x, loop, createSelectionWindow(x), kept->selection);
    // A transfer under way when another program takes the selection still finishes.
    const auto subscription =
        x.subscribe({XCB_SELECTION_REQUEST, XCB_SELECTION_CLEAR, XCB_PROPERTY_NOTIFY}, [&](const auto& event) {
            owner.handle(event);
            if (!owner.owns() && !owner.transferring()) loop.stop();
        });
    x.onLost = [&loop] { loop.stop(); };
    if (!owner.own(std::move(kept->content)) || !owner.owns()) return 1;
    return QCoreApplication::exec();
}
