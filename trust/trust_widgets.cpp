#include "trust/trust_widgets.h"

#include "platform/seams/prompter.h"
#include "platform/text/dates.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace qm::trust {

QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent)
{
    return named(new QPushButton(caption, parent), name);
}

QLineEdit* namedLineEdit(const char* name, QWidget* parent) { return named(new QLineEdit(parent), name); }

QDateEdit* shortDateEdit(const char* name, QWidget* parent)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(text::shortDateFormat());
    return d;
}

QTimeEdit* secondsTimeEdit(const char* name, QWidget* parent)
{
    auto* t = named(new QTimeEdit(parent), name);
    t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    return t;
}

QLabel* boldBanner(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void PostingCursor::set(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool showDecision(const Decision& d)
{
    Prompter& prompter = Prompter::instance();
    switch (d.kind) {
    case Decision::Kind::Done:
        if (!d.text.isEmpty())
            prompter.information(d.text);
        return true;
    case Decision::Kind::Refused:
        if (!d.text.isEmpty())
            prompter.warning(d.text);
        return false;
    case Decision::Kind::Failed:
        prompter.error(d.text);
        return false;
    case Decision::Kind::Ask:
        break;
    }
    return false;
}

bool settleDecisions(const std::function<Decision()>& next, const std::function<void(bool)>& answer,
                     const std::function<bool()>& isConfirmation)
{
    Prompter& prompter = Prompter::instance();
    for (;;) {
        const Decision d = next();
        if (d.kind != Decision::Kind::Ask)
            return showDecision(d);
        answer(isConfirmation() ? prompter.confirm(d.text)
                                : prompter.message(d.text, MsgType::Warning, BtnYes | BtnNo) == BtnYes);
    }
}

} // namespace qm::trust
