// Who answers when no prompter is installed: the screen's in a program with
// windows, else a plain Prompter that answers as if every box were closed.
#include "platform/seams/prompter.h"
#include "platform/ui/widget_prompter.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Clears the screen prompter for each test and installs it again afterwards, so later tests keep
// the screen's answers.
struct NoScreenPrompter : ::testing::Test {
    NoScreenPrompter() { Prompter::setScreenPrompter(nullptr); }
    ~NoScreenPrompter() override { useScreenPrompter(); }
};

TEST_F(NoScreenPrompter, EveryQuestionEndsAsIfItsBoxWereClosed)
{
    Prompter& p = Prompter::instance();
    // Each answer is the one a closed box gives: Cancel when offered, else No, else Abort, and Ok
    // when it is the only button.
    const struct {
        Buttons buttons;
        Btn answer;
    } cases[] = {
        {BtnOk, BtnOk},
        {BtnYes | BtnNo, BtnNo},
        {BtnYes | BtnNo | BtnCancel, BtnCancel},
        {BtnOk | BtnCancel, BtnCancel},
        {BtnAbort | BtnRetry | BtnIgnore, BtnAbort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.message(QStringLiteral("Post?"), MsgType::Confirmation, c.buttons), c.answer) << c.buttons;
    EXPECT_FALSE(p.confirm(QStringLiteral("Post?")));
    QString value = QStringLiteral("proposal");
    // The query reports no answer, so the caller must not use the value.
    EXPECT_FALSE(p.inputQuery(QStringLiteral("Number"), QStringLiteral("Number"), value));
    EXPECT_EQ(p.openFileName(QStringLiteral("Open"), {}, {}), QString());
    bool readOnly = true;
    EXPECT_EQ(p.openFileNameReadOnly(QStringLiteral("Open"), {}, {}, readOnly), QString());
    // Cleared as well, as no file was picked.
    EXPECT_FALSE(readOnly);
    // -1 means no item was picked.
    EXPECT_EQ(p.pickItem(QStringLiteral("Pick"), {}, {QStringLiteral("a")}), -1);
}

TEST_F(NoScreenPrompter, AnInstalledPrompterAnswersFirst)
{
    ScriptedPrompter scripted;
    scripted.answer(BtnYes);
    {
        ScopedPrompter scope(&scripted);
        EXPECT_TRUE(Prompter::instance().confirm(QStringLiteral("Post?")));
    }
    // Leaving the scope takes the scripted prompter out, so instance answers with another one.
    EXPECT_NE(&Prompter::instance(), &scripted);
}

} // namespace
