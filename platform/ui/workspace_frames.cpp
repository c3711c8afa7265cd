#include "platform/ui/workspace_frames.h"

#include "platform/ui/grid_columns.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace qm::ui {

namespace {

const char* const kFollowerName = "qm_frameFollower";
const char* const kWatcherName = "qm_areaWatcher";

// Lives in the frame; watches the frame's window.
class FrameFollower : public QObject {
public:
    explicit FrameFollower(QMdiSubWindow* frame) : QObject(frame), m_frame(frame), m_frameObject(frame)
    {
        setObjectName(QLatin1String(kFollowerName));
        watch(frame->widget());
    }

    // Compared as plain objects: the frame or window may be half destroyed
    // here (no longer of its own class), and a guarded pointer of the
    // derived class would be cast down to it.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_frameObject && e->type() == QEvent::Show) {
            if (m_frame->widget() != m_window)
                watch(m_frame->widget()); // the window was set or replaced after the frame was made
            if (!m_sized) {
                m_sized = true;
                // Once the window's grids have sized their columns.
                QTimer::singleShot(0, this, [this] {
                    QTimer::singleShot(0, this, [this] {
                        if (m_frame)
                            sizeFrameToContent(m_frame);
                    });
                });
            }
        }
        if (o == m_windowObject && e->type() == QEvent::Close) {
            // The frame itself is closing and asks its window once more: the
            // window already agreed, so it is not asked twice.
            if (m_closingFrame)
                return true;
            QTimer::singleShot(0, this, [this] { follow(); });
        }
        return false;
    }

private:
    void watch(QWidget* window)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_windowObject = window;
        m_frame->installEventFilter(this);
        if (!window)
            return;
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { follow(); }); });
    }

    // After the window's close: when it did close (hidden or gone), the frame closes.
    void follow()
    {
        if (!m_frame || m_frame->isHidden())
            return;
        if (m_window && !m_window->isHidden())
            return; // the window refused to close
        if (m_window && (m_frame->isMinimized() || m_frame->isShaded()))
            return; // it refused and minimised its frame instead (a minimised frame hides its window)
        QPointer<FrameFollower> self(this);
        m_closingFrame = true;
        m_frame->close();
        if (self)
            m_closingFrame = false;
    }

    QPointer<QMdiSubWindow> m_frame;
    QPointer<QWidget> m_window;
    const QObject* const m_frameObject;
    const QObject* m_windowObject = nullptr;
    bool m_closingFrame = false;
    bool m_sized = false;
};

// Lives in the area; gives each new frame its follower.
class AreaWatcher : public QObject {
public:
    explicit AreaWatcher(QMdiArea* area) : QObject(area)
    {
        setObjectName(QLatin1String(kWatcherName));
        area->viewport()->installEventFilter(this);
        for (QMdiSubWindow* frame : area->subWindowList())
            closeFrameWithItsWindow(frame);
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildPolished)
            if (auto* frame = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()))
                closeFrameWithItsWindow(frame);
        return false;
    }
};

} // namespace

void sizeFrameToContent(QMdiSubWindow* frame)
{
    QWidget* window = frame ? frame->widget() : nullptr;
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!window || !area || frame->isHidden() || (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QSize room = area->viewport()->size();
    int width = frame->width() + std::max(0, columnsShortfall(window));
    int height = std::max(frame->height(), frame->minimumSizeHint().height());
    // A window whose content scrolls (a grid, a preview, a text) shows a good part of it.
    bool scrolls = false;
    for (const QAbstractScrollArea* s : window->findChildren<QAbstractScrollArea*>()) {
        if (!s->isVisibleTo(window) || s->height() < 80)
            continue;
        scrolls = true;
        // What the content asks for (a report's page at its real width).
        width = std::max(width, frame->width() + s->sizeHint().width() - s->width());
        height = std::max(height, frame->height() + s->sizeHint().height() - s->height());
    }
    if (scrolls) {
        width = std::max(width, room.width() / 2);
        height = std::max(height, room.height() * 2 / 3);
    }
    const bool fixedWidth = window->minimumWidth() == window->maximumWidth();
    const bool fixedHeight = window->minimumHeight() == window->maximumHeight();
    width = fixedWidth ? frame->width() : std::min(width, room.width());
    height = fixedHeight ? frame->height() : std::min(height, room.height());
    if (const QSize bound = window->property(kOpeningBoundProperty).toSize(); bound.isValid()) {
        const QSize least = frame->minimumSizeHint();
        width = std::max(std::min(width, bound.width()), least.width());
        height = std::max(std::min(height, bound.height()), least.height());
    }
    if (width == frame->width() && height == frame->height())
        return;
    frame->resize(width, height);
    frame->move(std::clamp(frame->x(), 0, std::max(0, room.width() - width)),
                std::clamp(frame->y(), 0, std::max(0, room.height() - height)));
}

void closeFrameWithItsWindow(QMdiSubWindow* frame)
{
    if (!frame || frame->findChild<QObject*>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly))
        return;
    new FrameFollower(frame);
}

void closeFramesWithTheirWindows(QMdiArea* area)
{
    if (!area || area->findChild<QObject*>(QLatin1String(kWatcherName), Qt::FindDirectChildrenOnly))
        return;
    new AreaWatcher(area);
}

} // namespace qm::ui
