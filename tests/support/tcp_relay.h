#pragma once
// A TCP relay on 127.0.0.1 between the program and a Firebird server, which
// can cut a connection at the request a client sends next: after handing it
// to the server (the server acts on it, its answer never comes back) or
// before. Each client connection gets its own connection to the server.
#include "support/temp_database.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::test {

class TcpRelay {
public:
    // Listens on a free port of 127.0.0.1 and relays to 127.0.0.1:serverPort.
    explicit TcpRelay(quint16 serverPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    quint16 port() const { return m_port; }

    enum class Cut {
        AnswerLost,   // the request reaches the server, which answers; the answer is dropped
        RequestLost   // the request never reaches the server
    };
    // The next request any client sends is cut so; then both sides are closed.
    void cutAtNextRequest(Cut how);
    // How many connections were cut.
    int cuts() const { return m_cuts.load(); }

private:
    void acceptLoop();
    void pump(int client, int server);

    quint16 m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cut{0}; // 0: none armed; else 1 + Cut
    std::atomic<int> m_cuts{0};
    quint16 m_serverPort = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_pumps;
};

// A workstation's attachment to `office` (a database on the private
// server) through `relay`.
db::ConnectionPtr attachThrough(const TcpRelay& relay, const TempDatabase& office);

} // namespace qm::test
