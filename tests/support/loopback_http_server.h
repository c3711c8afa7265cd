#pragma once
// A small HTTP server on 127.0.0.1 in the test's own thread: each request is
// answered with the next response queued (the last one again when none is
// left; 404 before any).
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <deque>

namespace qm::test {

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        qint64 stallAfter = -1; // send only this much of the body, then nothing more
        qint64 announced = -1;  // the Content-Length sent, when not the body's size
    };
    LoopbackHttpServer();
    QString base() const; // "http://127.0.0.1:<port>"
    void respond(Response r) { m_responses.push_back(std::move(r)); }
    QStringList paths; // the paths requested, in order

    // A loopback address where nothing listens.
    static QString refusingBase();

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    std::deque<Response> m_responses;
    Response m_last{404, "not here"};
};

} // namespace qm::test
