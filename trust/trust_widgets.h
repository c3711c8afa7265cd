#pragma once
// Small builders the trust windows share: named controls, the bold banner,
// the short-date and time edits, the hourglass of a posting, and showing
// an engine decision through the prompter.
#include "engine/decision.h"

#include <QString>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace qm::trust {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent);
QLineEdit* namedLineEdit(const char* name, QWidget* parent);
QDateEdit* shortDateEdit(const char* name, QWidget* parent);
QTimeEdit* secondsTimeEdit(const char* name, QWidget* parent);
QLabel* boldBanner(const QString& caption, QWidget* parent);

// The hourglass while a posting works; a balanced on/off however often it is called.
class PostingCursor {
public:
    void set(bool on);
    ~PostingCursor() { set(false); }

private:
    bool m_on = false;
};

// Shows a decision that needs no answer: Done's text as information (none
// when empty), Refused's as a warning (none when empty), Failed's as an
// error. True for Done.
bool showDecision(const Decision& d);

// Runs `next` until it stops asking: each question is put through the
// prompter (a confirmation when `isConfirmation()` says so, else a warning
// with Yes and No) and its answer handed to `answer`. Then shows the last
// decision (showDecision) and returns true when it was Done.
bool settleDecisions(const std::function<Decision()>& next, const std::function<void(bool)>& answer,
                     const std::function<bool()>& isConfirmation);

} // namespace qm::trust
