/*
 * Keeps a window at least as wide as its title plus room for the title bar's buttons.
 * keepTitleWhole attaches one named keeper object per window; the keeper filters the window's
 * title-change and show events and widens the window each time.
 */
#include "platform/ui/title_width.h"

#include <QEvent>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace qm::ui {

namespace {

const char* const kKeeperName = "qm_titleKeeper";

class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        // The name lets keepTitleWhole find an existing keeper, so a window never gets two.
        setObjectName(QLatin1String(kKeeperName));
        window->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_window && (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::Show))
            apply();
        // Events are only watched, never consumed.
        return false;
    }

private:
    // Only grows the window: a shorter title never lowers the minimum or the width.
    void apply()
    {
        const int needed = titleWidth(m_window);
        if (m_window->minimumWidth() < needed)
            m_window->setMinimumWidth(needed);
        if (m_window->width() < needed)
            m_window->resize(needed, m_window->height());
    }
    QWidget* m_window;
};

} // namespace

int titleWidth(const QWidget* window)
{
    if (!window || window->windowTitle().isEmpty())
        return 0;
    // A title 250 pixels wide gives 350; an empty title or a null window gives 0, so the keeper
    // changes nothing.
    return window->fontMetrics().horizontalAdvance(window->windowTitle()) + kTitleBarButtonsWidth;
}

void keepTitleWhole(QWidget* window)
{
    if (window && !window->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
        new TitleKeeper(window);
}

} // namespace qm::ui
