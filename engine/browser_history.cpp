#include "engine/browser_history.h"

#include "platform/text/web_address.h"

#include <QRegularExpression>

namespace qm::browser {

bool browsable(const QUrl& url) { return text::isWebAddress(url); }

std::optional<QUrl> typedAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // "name:" begins a scheme unless a port number follows ("localhost:8080").
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9]+(/|$))"));
    if (!scheme.match(text).hasMatch())
        text.prepend(QStringLiteral("https://"));
    // StrictMode makes malformed text yield an invalid QUrl, which browsable then rejects.
    const QUrl url(text, QUrl::StrictMode);
    if (!browsable(url))
        return std::nullopt;
    return url;
}

void History::visit(const QString& address)
{
    const qsizetype at = m_entries.indexOf(address);
    if (at >= 0) {
        m_index = static_cast<int>(at);
        return;
    }
    // Erasing starts at m_index itself. With [a,b,c] at index 0, visiting d leaves [d] at index 0.
    // On an empty history (index -1), or with the index on the last entry, nothing is erased.
    if (m_index >= 0 && m_index < m_entries.size() - 1)
        m_entries.erase(m_entries.begin() + m_index, m_entries.end());
    m_entries.append(address);
    m_index = static_cast<int>(m_entries.size() - 1);
}

void putOnTop(QStringList& list, const QString& address)
{
    // Removing every copy first means the address is listed exactly once.
    list.removeAll(address);
    list.prepend(address);
}

} // namespace qm::browser
