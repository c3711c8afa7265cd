#pragma once
// The help viewer: one window of its own (no owner) with Back, Forward,
// Contents, Index and Close above the page; Escape and Ctrl+W close it too. The help commands create it once and
// bring it to the front whenever they show another page.
#include <QWidget>

class QPushButton;

namespace qm {

class HelpBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // The folder the pages are read from; empty when there is none, in which
    // case every page shows as not found.
    void setHelpFolder(const QString& folder);
    QString helpFolder() const;

    // Shows the page a topic path names ("Quillmar.chm::/MainUpgSys.htm", or a bare
    // page name); a missing page shows the not-found page.
    void showTopic(const QString& topicPath);
    void showDefault();
    void showContents();
    void showIndex();

    // Shows the window, restores it when minimised, raises and activates it.
    void bringToFront();

    HelpBrowser* browser() const { return m_browser; }
    // The file shown now; empty while the not-found page is shown.
    QString currentFile() const;
    bool showsNotFound() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateTitle();

    HelpBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_contents = nullptr;
    QPushButton* m_index = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace qm
