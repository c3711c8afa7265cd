#include "trust/posting_widgets.h"

#include "platform/seams/prompter.h"
#include "platform/text/dates.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm::trust {

void BusyCursor::set(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString dateTimeFormat() { return text::shortDateFormat() + QStringLiteral(" hh:mm:ss"); }

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    return named(new QPushButton(caption, parent), name);
}

QLineEdit* lineEdit(const char* name, QWidget* parent) { return named(new QLineEdit(parent), name); }

QComboBox* typeList(const char* name, QWidget* parent)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->addItems({QStringLiteral("Cheque"), QStringLiteral("Cash"), QStringLiteral("EFT"), QStringLiteral("Credit Card")});
    c->setCurrentIndex(-1);
    return c;
}

QDateEdit* dateEdit(const char* name, QWidget* parent)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(text::shortDateFormat());
    return d;
}

QTimeEdit* timeEdit(const char* name, QWidget* parent)
{
    auto* t = named(new QTimeEdit(parent), name);
    t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    return t;
}

QLabel* banner(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void addEntryRow(QVBoxLayout* layout, QGridLayout* fields, QPushButton* add, QPushButton* cancel, QPushButton* save)
{
    auto* commands = new QVBoxLayout;
    commands->addWidget(add);
    commands->addWidget(cancel);
    commands->addWidget(save);
    commands->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(commands);
    layout->addLayout(top);
}

void addButtonRow(QVBoxLayout* layout, QPushButton* print, QPushButton* help)
{
    auto* row = new QHBoxLayout;
    if (print)
        row->addWidget(print);
    row->addStretch();
    row->addWidget(help);
    layout->addLayout(row);
}

QVariantMap currentRowOf(const db::DataSet& ds)
{
    QVariantMap row;
    if (!ds.isOpen() || ds.currentRow() < 0)
        return row;
    for (const QString& name : ds.fieldNames())
        row.insert(name, ds.value(name));
    return row;
}

QDateTime postingDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    const QTime t = time->time();
    return QDateTime(date->date(), QTime(t.hour(), t.minute(), t.second()));
}

bool settlePosting(PostingSequence& sequence, const std::function<Decision()>& next)
{
    Prompter& prompter = Prompter::instance();
    for (;;) {
        const Decision d = next();
        switch (d.kind) {
        case Decision::Kind::Ask:
            // The window's own question is a confirmation; the overdraw question a warning.
            sequence.answer(sequence.step() == PostingSequence::Step::Confirmation
                                ? prompter.confirm(d.text)
                                : prompter.message(d.text, MsgType::Warning, BtnYes | BtnNo) == BtnYes);
            continue;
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
        }
    }
}

} // namespace qm::trust
