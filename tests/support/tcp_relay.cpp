/*
 * Relays TCP between loopback clients and a Firebird server port, and can be armed to cut the next
 * request. The constructor binds a free loopback port and starts an accept thread. Each accepted
 * client gets a fresh server connection and its own pump thread that copies bytes both ways. The
 * stop flag, polled every 100 ms, lets the destructor end the threads. m_cut is taken by whichever
 * pump next reads client data.
 */
#include "support/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qm::test {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and the loop
        // carries on after short sends.
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Waits up to `ms` for `fd` to have something to read (or be closed).
bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

TcpRelay::TcpRelay(quint16 serverPort) : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    sockaddr_in a = loopback(0);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0)
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    std::lock_guard lock(m_mutex);
    for (std::thread& t : m_pumps)
        t.join();
}

void TcpRelay::cutAtNextRequest(Cut how) { m_cut = 1 + static_cast<int>(how); }

void TcpRelay::acceptLoop()
{
    while (!m_stop) {
        if (!readable(m_listen, 100))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(m_serverPort);
        // When the server cannot be reached, the client is closed at once and sees a dropped
        // connection.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_pumps.emplace_back([this, client, server] { pump(client, server); });
    }
}

void TcpRelay::pump(int client, int server)
{
    char buf[65536];
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!m_stop) {
        if (::poll(fds, 2, 100) <= 0)
            continue;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            // exchange takes the armed cut atomically, so only one pump among all connections acts
            // on it.
            if (const int cut = m_cut.exchange(0)) {
                ++m_cuts;
                if (cut - 1 == static_cast<int>(Cut::AnswerLost)) {
                    // The whole request (a few packets written at once), then
                    // the server's answer, read and dropped: by then the
                    // server has acted on it.
                    writeAll(server, buf, n);
                    // Further packets arriving less than 50 ms apart are forwarded too, so the
                    // server has the whole request before its answer is dropped.
                    while (readable(client, 50)) {
                        const ssize_t more = ::recv(client, buf, sizeof buf, 0);
                        if (more <= 0)
                            break;
                        writeAll(server, buf, more);
                    }
                    // Waits up to 10 s for the server's answer and discards one read of it.
                    if (readable(server, 10000))
                        (void)::recv(server, buf, sizeof buf, 0);
                }
                // For RequestLost the data read is simply not forwarded; either way both sockets
                // are shut down and closed below.
                break;
            }
            if (!writeAll(server, buf, n))
                break;
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(server, buf, sizeof buf, 0);
            if (n <= 0 || !writeAll(client, buf, n))
                break;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    ::close(client);
    ::close(server);
}

db::ConnectionPtr attachThrough(const TcpRelay& relay, const TempDatabase& office)
{
    db::ConnectParams p = office.params();
    p.database = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(office.path());
    return db::Connection::attach(p);
}

} // namespace qm::test
