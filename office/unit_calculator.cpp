/*
 * Builds a dialog with one number field per unit. Leaving a field passes every field's value and
 * that field's index to a converter the caller supplies, then writes the converter's result into
 * the other fields. Each TCalcEdit keeps the exact double it was last given beside its text, so
 * fields nobody typed in give the converter unrounded values.
 */
#include "office/unit_calculator.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TCalcEdit::TCalcEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    // Goes through setValue so the shown text and the kept value agree from the start, and value()
    // returns an exact 0.
    setValue(0);
}

QString TCalcEdit::format(double v)
{
    // The C locale omits group separators by default; resetting the options turns them on, so
    // 1234.5 shows as "1,234.50000".
    QLocale grouped = QLocale::c();
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    return grouped.toString(v, 'f', 5);
}

void TCalcEdit::setValue(double v)
{
    m_value = v;
    m_shown = format(v);
    setText(m_shown);
}

double TCalcEdit::value() const
{
    if (text() == m_shown)
        return m_value;
    QString typed = text().trimmed();
    // Strips the group separators that format() adds, so "1,234.5" parses as 1234.5.
    typed.remove(QLatin1Char(','));
    bool ok = false;
    const double v = typed.toDouble(&ok);
    return ok ? v : 0;
}

void TCalcEdit::leave()
{
    // Reformats the field before emitting, so the recalculation sees this field with its text and
    // kept value already matching.
    setValue(value());
    emit exited();
}

void TCalcEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving the field for another control of the dialog, not the dialog
    // losing the focus to another window.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        leave();
}

TDlg_UnitCalculator::TDlg_UnitCalculator(const QString& objectName, const QString& caption,
                                         const std::vector<Unit>& units, Convert convert, QWidget* parent)
    : QDialog(parent), m_convert(std::move(convert))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    for (size_t i = 0; i < units.size(); ++i) {
        auto* e = new TCalcEdit(this);
        e->setObjectName(QLatin1String(units[i].objectName));
        QString label = QLatin1String(units[i].caption);
        if (units[i].squared)
            label += QStringLiteral("<sup>2</sup>");
        auto* l = new QLabel(label, this);
        l->setTextFormat(Qt::RichText);
        form->addRow(l, e);
        const int unit = static_cast<int>(i);
        // The row index tells recalculate() which field was left, so that field is not
        // overwritten.
        connect(e, &TCalcEdit::exited, this, [this, unit] { recalculate(unit); });
        m_edits.push_back(e);
    }
    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    CalculateBtn = new QPushButton(QStringLiteral("Calculate"), this);
    CalculateBtn->setObjectName(QStringLiteral("CalculateBtn"));
    CalculateBtn->setDefault(true);
    ExitBtn = new QPushButton(QStringLiteral("Exit"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    buttons->addStretch();
    buttons->addWidget(CalculateBtn);
    buttons->addWidget(ExitBtn);
    // Calculate has no action of its own: it takes the focus out of the
    // edited field, whose leaving converts (Enter presses it without moving
    // the focus, so the field is left here).
    connect(CalculateBtn, &QPushButton::clicked, this, [this] {
        for (TCalcEdit* e : m_edits)
            if (e->hasFocus()) {
                CalculateBtn->setFocus();
                if (e->hasFocus())
                    e->leave();
            }
    });
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Fixes the dialog to the size the finished layout asks for, so it must come after every row
    // and button is added.
    setFixedSize(sizeHint());
}

TDlg_UnitCalculator::~TDlg_UnitCalculator()
{
    // The edits lose the focus while the dialog goes: nothing to convert then.
    for (TCalcEdit* e : m_edits)
        disconnect(e, nullptr, this, nullptr);
}

void TDlg_UnitCalculator::recalculate(int edited)
{
    std::vector<double> values;
    values.reserve(m_edits.size());
    for (TCalcEdit* e : m_edits)
        values.push_back(e->value());
    // The converter must return at least one value per field; the slot of the edited field is
    // ignored.
    const std::vector<double> result = m_convert(std::move(values), edited);
    for (size_t i = 0; i < m_edits.size(); ++i)
        if (static_cast<int>(i) != edited)
            m_edits[i]->setValue(result[i]);
}

} // namespace qm
