#pragma once
// The page view of the help viewer: a text browser that reads its pages from
// the help folder (names matched without regard to case) and shows a
// "Topic not found" page, never an error box, for a page that is missing.
#include <QTextBrowser>
#include <QUrl>

namespace qm {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    // Scheme of the address under which a topic that cannot be a page of the
    // folder (another help file, a path that leaves the folder, no folder at
    // all) is shown as not found.
    static constexpr char kMissingScheme[] = "quillmar-help-missing";

    explicit HelpBrowser(QWidget* parent = nullptr);

    void setHelpFolder(const QString& folder);
    QString helpFolder() const { return m_folder; }

    // The address of a page of the help folder, or of the not-found page for
    // a topic that has no place in it.
    QUrl pageUrl(const QString& page, const QString& fragment = {}) const;
    QUrl missingUrl(const QString& topic) const;

    // The file shown now, empty when the not-found page is shown.
    QString currentFile() const;
    bool showsNotFound() const { return currentFile().isEmpty(); }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    QString fileOf(const QUrl& url) const;
    QString notFoundPage(const QString& name) const;

    QString m_folder;
    QUrl m_loading; // the page being loaded, against which its links and style sheets resolve
};

} // namespace qm
