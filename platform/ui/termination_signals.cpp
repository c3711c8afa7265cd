#include "platform/ui/termination_signals.h"

#include "platform/db/classic_engine.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {
int g_pipe[2] = {-1, -1};
QPointer<QSocketNotifier> g_notifier;

void onSignal(int)
{
    const char c = 1;
    const ssize_t r = ::write(g_pipe[1], &c, 1);
    (void)r;
}
} // namespace

void installTerminationSignals(QObject* parent, std::function<void()> request)
{
    // Once per process; again only when the watcher's owner has gone.
    if (g_notifier)
        return;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, parent);
    g_notifier = notifier;
    auto* repeat = new QTimer(parent);
    repeat->setInterval(250);
    QObject::connect(repeat, &QTimer::timeout, repeat, request);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [repeat, request] {
        char buf[16];
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        request();
        repeat->start();
    });
    // The client library sets its handlers at its first attach; made to do
    // so now, it leaves these in place when the first connection comes.
    db::settleEngineSignalHandlers();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

} // namespace qm
