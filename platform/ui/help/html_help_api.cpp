#include "platform/ui/help/html_help_api.h"

#include "platform/help/help_topics.h"
#include "platform/ui/help/help_viewer.h"

#include <QApplication>
#include <QPointer>

namespace qm {

namespace {

QPointer<HelpViewer>& viewerSlot()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

// The one viewer, created on first use with no owner so that it is a window
// of its own; the help folder is looked up again on every call, so that help
// installed while the program runs is found.
HelpViewer* viewer()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QPointer<HelpViewer>& slot = viewerSlot();
    if (!slot) {
        slot = new HelpViewer;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, slot.data(), &QObject::deleteLater);
    }
    slot->setHelpFolder(FindHelpFolder());
    return slot.data();
}

} // namespace

HelpViewer* ShowHelp()
{
    HelpViewer* v = viewer();
    if (v) {
        v->showDefault();
        v->bringToFront();
    }
    return v;
}

HelpViewer* ShowHelpTopic(const QString& topicPath)
{
    HelpViewer* v = viewer();
    if (v) {
        v->showTopic(topicPath);
        v->bringToFront();
    }
    return v;
}

void ShowHelpContents()
{
    if (HelpViewer* v = viewer()) {
        v->showContents();
        v->bringToFront();
    }
}

void ShowHelpIndex()
{
    if (HelpViewer* v = viewer()) {
        v->showIndex();
        v->bringToFront();
    }
}

HelpViewer* CurrentHelpViewer()
{
    return viewerSlot().data();
}

} // namespace qm
