#pragma once
// The web browser window's rules without the window: which addresses it
// opens, its navigation history and its address list.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace qm::browser {

// An address the browser may open: http or https with a host.
bool browsable(const QUrl& url);
// A typed address made ready to open: one without a scheme gets "https://"
// first ("www.example.com", "localhost:8080/x"); nothing when the result is
// not browsable ("file:/etc/passwd", "javascript:...").
std::optional<QUrl> typedAddress(const QString& typed);

// The addresses of the main frame's navigations. Each navigation that is
// about to start is visited: an address already in the history only moves
// the index to it (so Back and Forward keep the history); a new one, when the
// index stands before the last entry, first removes the entry at the index
// and every later one, then is appended and becomes current.
class History {
public:
    void visit(const QString& address);
    int index() const { return m_index; } // -1 when empty
    const QStringList& entries() const { return m_entries; }
    bool canGoBack() const { return !m_entries.isEmpty() && m_index > 0; }
    bool canGoForward() const { return !m_entries.isEmpty() && m_index < m_entries.size() - 1; }
    QString backAddress() const { return canGoBack() ? m_entries[m_index - 1] : QString(); }
    QString forwardAddress() const { return canGoForward() ? m_entries[m_index + 1] : QString(); }

private:
    QStringList m_entries;
    int m_index = -1;
};

// The address list of the address box: `address` at the top, moved there
// when it was listed already.
void putOnTop(QStringList& list, const QString& address);

} // namespace qm::browser
