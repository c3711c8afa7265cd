/*
 * Listens on a free local port, buffers each request until its blank line, records the path and
 * writes the next queued response; accepted sockets are parented to this object.
 */
#include "support/loopback_http_server.h"

#include <QTcpSocket>

namespace qm::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            s->setParent(this);
            auto request = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, request] {
                request->append(s->readAll());
                // Only the header end is awaited; the buffer is cleared after answering, so a
                // socket left open can send another request.
                if (!request->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                paths << (line.size() > 1 ? QString::fromLatin1(line[1]) : QString());
                request->clear();
                answer(s);
            });
        }
    });
}

QString LoopbackHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Binds port 0 to learn a free port, then closes it so nothing listens there.
QString LoopbackHttpServer::refusingBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void LoopbackHttpServer::answer(QTcpSocket* socket)
{
    // An empty queue repeats m_last, so one queued response answers every later request.
    if (!m_responses.empty()) {
        m_last = m_responses.front();
        m_responses.pop_front();
    }
    const Response r = m_last;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status < 400 ? " OK" : " Error") + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(r.announced >= 0 ? r.announced : r.body.size()) + "\r\n";
    // With stallAfter set, the socket stays open without Connection: close; e.g. a 100-byte body
    // with stallAfter 10 sends 10 bytes while Content-Length says 100.
    if (r.stallAfter < 0)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    socket->write(r.stallAfter < 0 ? r.body : r.body.left(r.stallAfter));
    socket->flush();
    if (r.stallAfter < 0)
        socket->disconnectFromHost();
}

} // namespace qm::test
