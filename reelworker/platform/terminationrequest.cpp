#include "terminationrequest.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>

namespace {

// Read by the task loop and by the stuck-call watchdog's thread; a lock-free
// atomic may be set from a signal handler.
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void onTerminate(int)
{
    pending.store(1);
}

} // namespace

namespace TerminationRequest {

bool install()
{
    struct sigaction action = {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    // Blocking calls of the loop (socket waits, sleeps) go on; the loop sees
    // the flag at its next pass.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0;
}

bool isPending()
{
    return pending.load() != 0;
}

} // namespace TerminationRequest
