#pragma once
// What an engine function decided, for the window to show. Engine functions
// never show a message or ask a question: a window shows the text through
// the prompter as the kind says and, for a question, calls again with the
// answer.
#include <QString>

namespace qm {

struct Decision {
    enum class Kind {
        Done,    // carried out; `text` (if any) is the information to show
        Refused, // a rule refused it: a warning, nothing written
        Failed,  // an error rolled everything back: an error box, nothing written
        Ask      // needs a Yes or No to `text` before it can go on
    };
    Kind kind = Kind::Done;
    QString text;

    static Decision done(QString text = {}) { return {Kind::Done, std::move(text)}; }
    static Decision refused(QString text) { return {Kind::Refused, std::move(text)}; }
    static Decision failed(QString text) { return {Kind::Failed, std::move(text)}; }
    static Decision ask(QString text) { return {Kind::Ask, std::move(text)}; }

    bool isDone() const { return kind == Kind::Done; }
    bool operator==(const Decision&) const = default;
};

} // namespace qm
