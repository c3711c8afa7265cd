#pragma once
// A money field: shows its amount with a dollar sign, thousands separators
// and two decimals ("$1,234.50", "-$50.00"); while it has the focus the user
// types a plain number ("1234.5", "-50"), and a dollar sign or separators
// typed or pasted are accepted too. An empty field is zero. Money is whole
// cents: a third decimal cannot be typed or pasted.
#include <QLineEdit>

#include <optional>

namespace qm::ui {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount the field holds; 0 when it is empty or holds no number.
    double value() const;
    // Whether the text holds a number (an empty field counts as zero).
    bool hasValidValue() const;
    // Shows `amount` in the money form, rounded to cents (the field then holds
    // the rounded amount).
    void setValue(double amount);
    // The amount as the field shows it when it is not being typed in ("$1,234.50").
    QString displayedAmount() const;

    // The number in a text as the field reads it, decimals as they stand (text
    // set by a program is not checked as typing is); nothing when it holds none.
    static std::optional<double> parse(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFormatted();
};

} // namespace qm::ui
