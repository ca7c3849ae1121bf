#pragma once
// Requests from the system or the user to end the process (on Linux SIGTERM, SIGINT, SIGHUP).
#include <functional>

namespace platform {

class Termination {
public:
    virtual ~Termination() = default;
    // Installs the one handler, called on the main thread for every request.
    virtual void onRequest(std::function<void()> handler) = 0;
};

}  // namespace platform
