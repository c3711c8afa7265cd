// The rich-text editor window and a client's notes in it, on a real database.
#include "core/transaction_state.h"
#include "files/edit_form.h"
#include "files/edit_ruler.h"
#include "files/notes_protocol.h"
#include "platform/ui/rtf/rtf_reader.h"
#include "support/scripted_prompter.h"
#include "platform/ui/read_only_open_dialog.h"
#include "platform/ui/widget_prompter.h"
#include "support/key_input.h"
#include "support/temp_database.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// Client numbers are stored right-aligned in a ten-character field; later tests open the editor
// with "1" and expect it to reach this same row.
const QString kClient1 = QStringLiteral("         1");
const QString kClient2 = QStringLiteral("         2");
const QByteArray kRtfNotes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Old notes\\par}";

// Runs pending deleteLater requests, so editors closed by a command are really destroyed and the
// QPointer guards on them read null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Block and column are zero-based; setting the editor's cursor is what drives the status panel and
// toolbar updates that the tests then read.
void placeCursor(QTextEdit& editor, int block, int column)
{
    QTextCursor c(editor.document()->findBlockByNumber(block));
    // The new cursor starts at the block's first character, so moving right by column characters
    // lands at that column.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    editor.setTextCursor(c);
}

void selectWord(QTextEdit& editor, const QString& word)
{
    // QTextDocument::find returns a cursor that selects the first match, so the word becomes the
    // editor's selection.
    editor.setTextCursor(editor.document()->find(word));
}

// Each test gets its own temporary database and a scripted prompter that stays installed for the
// fixture's lifetime; toolbarCalls records every value the notes code passes to the main-toolbar
// hook.
struct NotesFixture : ::testing::Test {
    test::TempDatabase db;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    std::vector<bool> toolbarCalls;

    void SetUp() override
    {
        // Clears the shared transaction flags, such as BlobEditActive, so state left by an earlier
        // test cannot leak into this one.
        transaction::resetTransactionState();
        notes::setMainToolbarHook([this](bool visible) { toolbarCalls.push_back(visible); });
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // Every update of a client row is counted.
        runScript(tx, "CREATE TABLE CLIENT_UPDATES (N INTEGER);\n"
                      "SET TERM ^ ;\n"
                      "CREATE TRIGGER CLIENT_UPDATED FOR CLIENT AFTER UPDATE AS\n"
                      "BEGIN INSERT INTO CLIENT_UPDATES VALUES (1); END ^\n"
                      "SET TERM ; ^\n");
        // Client 1 starts with rich-text notes and client 2 with NULL notes; the trigger fires
        // only after UPDATE, so these inserts leave CLIENT_UPDATES empty.
        const char* sql = "INSERT INTO CLIENT (NUMBER, LASTNAME, NOTES) VALUES (?, ?, ?)";
        exec(tx, sql, {kClient1, "Able", QVariant(kRtfNotes)});
        exec(tx, sql, {kClient2, "Baker", QVariant()});
        tx.commit();
    }

    void TearDown() override
    {
        // Closes any editor a test left open and flushes the deletes, so no row lock outlives the
        // test.
        notes::closeAllClientNotes();
        flushDeletes();
        // The hook captures this fixture, so it is cleared before the fixture is destroyed.
        notes::setMainToolbarHook({});
        // Any prompt the script did not expect fails the test and lists the texts.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("; ").toStdString();
    }

    QVariant notesOf(const QString& client)
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        return queryValue(tx, "SELECT NOTES FROM CLIENT WHERE NUMBER = ?", {client});
    }
    int clientUpdates()
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        return queryValue(tx, "SELECT COUNT(*) FROM CLIENT_UPDATES").toInt();
    }
    void setNotes(const QString& client, const QByteArray& bytes)
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, "UPDATE CLIENT SET NOTES = ? WHERE NUMBER = ?", {bytes.isNull() ? QVariant() : QVariant(bytes), client});
        tx.commit();
    }
    // True when another workstation can lock the client's row now.
    bool othersCanLock(const QString& client)
    {
        // A second connection stands in for another workstation; the editor's own connection would
        // not conflict with its own lock.
        auto other = db.attachAnother();
        Transaction tx(other, TxKind::ReadCommitted);
        try {
            // WITH LOCK throws LockConflict while the editor's transaction still holds the row.
            exec(tx, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK", {client});
        } catch (const LockConflict&) {
            return false;
        }
        // Rolling back drops the probe's own lock, so checking never blocks the code being tested.
        tx.rollback();
        return true;
    }
};

} // namespace

TEST_F(NotesFixture, ClosingWithoutEditsRewritesNothing)
{
    // Three stored forms: rich text, plain text with CRLF line ends (shown with LF only), and
    // NULL; none of them may be rewritten when the user closes without editing.
    const struct {
        QByteArray stored;
        QString shown;
    } cases[] = {
        {kRtfNotes, "Old notes"},
        {QByteArray("Plain line one\r\nline two"), "Plain line one\nline two"},
        {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setNotes(kClient1, c.stored);
        // Baseline count, because earlier iterations call setNotes, which fires the update
        // trigger.
        const int updates = clientUpdates();
        toolbarCalls.clear();

        QPointer<Tfrm_EditForm> editor = notes::openClientNotes(db.conn(), "1");
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Editor->toPlainText(), c.shown);
        EXPECT_TRUE(transaction::BlobEditActive);
        // Opening the first notes editor hides the main toolbar exactly once.
        EXPECT_EQ(toolbarCalls, std::vector<bool>{false});
        // While the editor is open, its transaction keeps the client row locked.
        EXPECT_FALSE(othersCanLock(kClient1));

        // Moving about and resizing changes nothing.
        editor->resize(500, 300);
        editor->Editor->moveCursor(QTextCursor::End);
        editor->FileExitCmd->trigger();
        flushDeletes();

        EXPECT_FALSE(editor);
        EXPECT_EQ(clientUpdates(), updates);
        // Checked separately because a NULL and an empty byte array both give an empty
        // toByteArray; a NULL value must stay NULL.
        EXPECT_EQ(notesOf(kClient1).isNull(), c.stored.isNull());
        EXPECT_EQ(notesOf(kClient1).toByteArray(), c.stored);
        EXPECT_FALSE(transaction::BlobEditActive);
        // Closing the last notes editor shows the toolbar again.
        EXPECT_EQ(toolbarCalls, (std::vector<bool>{false, true}));
        EXPECT_TRUE(othersCanLock(kClient1));
    }
}

TEST_F(NotesFixture, EditsAreStoredAsRichText)
{
    QPointer<Tfrm_EditForm> editor = notes::openClientNotes(db.conn(), kClient2);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->Editor->toPlainText().isEmpty());
    // The new editor's cursor is at the start, so this text fills the empty document.
    editor->Editor->insertPlainText("Call the bank\nabout the deposit");
    selectWord(*editor->Editor, "bank");
    editor->BoldButton->click();
    editor->Editor->moveCursor(QTextCursor::End);
    editor->CenterAlign->click();
    editor->FileExitCmd->trigger();
    flushDeletes();
    EXPECT_FALSE(editor);

    const QByteArray stored = notesOf(kClient2).toByteArray();
    EXPECT_TRUE(rtf::isRtf(stored));
    QTextDocument doc;
    rtf::readRtf(stored, doc);
    EXPECT_EQ(doc.toPlainText(), "Call the bank\nabout the deposit");
    QTextCursor bold = doc.find("bank");
    // charFormat reports the format of the character before the cursor, so one past the selection
    // start reads the "b" of "bank".
    bold.setPosition(bold.selectionStart() + 1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    QTextCursor plain = doc.find("Call");
    // The cursor returned by find sits after "Call", so its format is that of the unbolded "l".
    EXPECT_NE(plain.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(NotesFixture, NewThenCloseStoresEmptyRichText)
{
    QPointer<Tfrm_EditForm> editor = notes::openClientNotes(db.conn(), kClient1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->FileNewCmd->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // New clears the client's text in place instead of opening a separate document.
    editor->FileNewCmd->trigger();
    EXPECT_TRUE(editor->Editor->toPlainText().isEmpty());
    EXPECT_EQ(editor->fileName(), "Untitled");
    editor->close();
    flushDeletes();

    const QByteArray stored = notesOf(kClient1).toByteArray();
    EXPECT_TRUE(rtf::isRtf(stored));
    // After New and close, the row holds rich text with no visible text, not NULL and not the old
    // notes.
    EXPECT_TRUE(rtf::rtfToPlainText(stored).isEmpty());
}

TEST_F(NotesFixture, NotesGoToTheOpenedClientOnlyAndOneEditorPerClient)
{
    QPointer<Tfrm_EditForm> first = notes::openClientNotes(db.conn(), kClient1);
    QPointer<Tfrm_EditForm> second = notes::openClientNotes(db.conn(), kClient2);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    // Again: the open editor, no second lock attempt, no message.
    EXPECT_EQ(notes::openClientNotes(db.conn(), "1"), first.data());
    EXPECT_EQ(notes::openNotesEditorCount(), 2);
    EXPECT_TRUE(prompter.prompts.empty());

    // The file window has moved on to the other client meanwhile.
    transaction::CurrentClientNo = kClient2;
    first->Editor->moveCursor(QTextCursor::End);
    first->Editor->insertPlainText(" and more");

    EXPECT_TRUE(notes::closeClientNotes(kClient1));
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(rtf::rtfToPlainText(notesOf(kClient1).toByteArray()), "Old notes and more");
    // Exactly one update of a client row: client 1 was written and client 2, still NULL, was not.
    EXPECT_EQ(clientUpdates(), 1);
    EXPECT_TRUE(notesOf(kClient2).isNull());
    // The toolbar stays hidden until the last notes editor closes.
    EXPECT_EQ(toolbarCalls, std::vector<bool>{false});
    // BlobEditActive stays set while client 2's editor remains open.
    EXPECT_TRUE(transaction::BlobEditActive);

    EXPECT_TRUE(notes::closeAllClientNotes());
    flushDeletes();
    EXPECT_FALSE(second);
    EXPECT_EQ(toolbarCalls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(transaction::BlobEditActive);
}

TEST_F(NotesFixture, RowLockedByAnotherWorkstationOpensNothing)
{
    // A second connection holds the lock on client 1 for the length of this transaction.
    auto other = db.attachAnother();
    Transaction holder(other, TxKind::ReadCommitted);
    exec(holder, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK", {kClient1});

    // Scripts the reply to the lock warning before the call that raises it.
    prompter.answer(BtnOk);
    EXPECT_EQ(notes::openClientNotes(db.conn(), kClient1), nullptr);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, "This Client record is locked by another user, please try again later");
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Warning);
    // The warning offers No and OK, and the test expects that exact button set.
    EXPECT_EQ(prompter.prompts[0].buttons, Buttons(BtnNo | BtnOk));
    EXPECT_EQ(notes::openNotesEditorCount(), 0);
    EXPECT_TRUE(toolbarCalls.empty());
    EXPECT_FALSE(transaction::BlobEditActive);
    // Releasing the other workstation's lock lets the next attempt succeed.
    holder.rollback();

    // Released: the notes open, and the failed attempt left no lock behind.
    EXPECT_NE(notes::openClientNotes(db.conn(), kClient1), nullptr);
}

TEST_F(NotesFixture, InTheMainWindowsMdiArea)
{
    QMdiArea area;
    area.show();
    // The present hook decides where a new editor is shown; here it becomes a sub-window of a
    // local MDI area.
    notes::setPresentHook([&](Tfrm_EditForm& editor) { area.addSubWindow(&editor)->show(); });
    QPointer<Tfrm_EditForm> editor = notes::openClientNotes(db.conn(), kClient1);
    // Cleared straight away because the lambda refers to the local area, which is gone after this
    // test.
    notes::setPresentHook({});
    ASSERT_TRUE(editor);
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().first()->widget(), editor.data());
    // Asking again for an open client brings its sub-window forward instead of adding a second
    // one.
    EXPECT_EQ(notes::openClientNotes(db.conn(), kClient1), editor.data());
    EXPECT_EQ(area.activeSubWindow(), area.subWindowList().first());

    editor->Editor->insertPlainText("New ");
    EXPECT_TRUE(notes::closeClientNotes(kClient1));
    flushDeletes();
    EXPECT_FALSE(editor);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The cursor starts at the beginning of the loaded notes, so the typed text comes before "Old
    // notes".
    EXPECT_EQ(rtf::rtfToPlainText(notesOf(kClient1).toByteArray()), "New Old notes");
}

TEST_F(NotesFixture, EditorDestroyedWithItsOwnerReleasesTheRow)
{
    auto* owner = new QWidget;
    QPointer<Tfrm_EditForm> editor = notes::openClientNotes(db.conn(), kClient1, owner);
    ASSERT_TRUE(editor);
    editor->Editor->insertPlainText("lost ");
    // Deleting the parent destroys the editor without a close command, so its edits are discarded
    // while the row lock, blob flag and toolbar are still released.
    delete owner;
    EXPECT_FALSE(editor);
    EXPECT_EQ(notesOf(kClient1).toByteArray(), kRtfNotes);
    EXPECT_TRUE(othersCanLock(kClient1));
    EXPECT_FALSE(transaction::BlobEditActive);
    EXPECT_EQ(toolbarCalls, (std::vector<bool>{false, true}));
}

// ------------------------------------------------------------------ the editor alone

namespace {
struct EditorFixture : ::testing::Test {
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    // The form is built when the fixture is constructed; the QPointer reads null if the form is
    // destroyed before TearDown deletes it.
    QPointer<Tfrm_EditForm> form = new Tfrm_EditForm;
    QTemporaryDir dir;

    void SetUp() override
    {
        form->resize(700, 400);
        form->show();
    }
    void TearDown() override
    {
        delete form;
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("; ").toStdString();
    }
    // Writes the bytes into the temporary folder and returns the full path, which the scripted
    // file dialogs then return.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};
} // namespace

TEST_F(EditorFixture, LineAndColumnReadOut)
{
    // Four lines, the third one empty, loaded as plain text.
    form->loadBytes("first line\nsecond\n\nfourth");
    const struct {
        int block, column;
        QString text;
    } cases[] = {
        {0, 0, "Line:   1   Col:   1"},
        {0, 10, "Line:   1   Col:  11"},
        {1, 2, "Line:   2   Col:   3"},
        {2, 0, "Line:   3   Col:   1"},
        {3, 6, "Line:   4   Col:   7"},
    };
    for (const auto& c : cases) {
        placeCursor(*form->Editor, c.block, c.column);
        EXPECT_EQ(form->statusPanel(0)->text(), c.text);
    }
}

TEST_F(EditorFixture, ToolbarFollowsTheCaretAndFormats)
{
    // RTF font sizes are given in half-points, so \fs28 reads back as 14 points and \fs20 as 10.
    form->loadBytes("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                    "\\pard\\qc\\f0\\fs28\\b Heading\\b0\\par"
                    "\\pard\\qr\\f1\\fs20\\i plain text\\i0\\par}");
    placeCursor(*form->Editor, 0, 3);
    EXPECT_TRUE(form->BoldButton->isChecked());
    EXPECT_FALSE(form->ItalicButton->isChecked());
    EXPECT_TRUE(form->CenterAlign->isChecked());
    EXPECT_EQ(form->FontSize->value(), 14);
    EXPECT_EQ(form->FontName->currentText(), "Arial");

    placeCursor(*form->Editor, 1, 3);
    EXPECT_FALSE(form->BoldButton->isChecked());
    EXPECT_TRUE(form->ItalicButton->isChecked());
    EXPECT_TRUE(form->RightAlign->isChecked());
    EXPECT_EQ(form->FontSize->value(), 10);
    EXPECT_EQ(form->FontName->currentText(), "Courier New");

    // Formatting from the toolbar applies to the selection and the paragraph.
    selectWord(*form->Editor, "plain");
    form->BoldButton->click();
    form->UnderlineButton->click();
    form->LeftAlign->click();
    form->FontSize->setValue(16);
    const QTextBlock second = form->Editor->document()->findBlockByNumber(1);
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QTextCursor at(second);
    // Offset 2 falls inside "plain", which now carries the new formats.
    at.setPosition(second.position() + 2);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(at.charFormat().fontUnderline());
    EXPECT_EQ(at.charFormat().fontPointSize(), 16);
    // Offset 8 falls in "text", outside the selection, so it stays unbolded.
    at.setPosition(second.position() + 8);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(form->changedSinceLoad());
}

TEST_F(EditorFixture, CutAndCopyFollowTheSelection)
{
    form->loadBytes("some words");
    // After a load there is no selection and no undo history, so cut, copy and undo all start
    // disabled.
    EXPECT_FALSE(form->EditCutCmd->isEnabled());
    EXPECT_FALSE(form->EditCopyCmd->isEnabled());
    EXPECT_FALSE(form->EditUndoCmd->isEnabled());
    selectWord(*form->Editor, "words");
    EXPECT_TRUE(form->EditCutCmd->isEnabled());
    EXPECT_TRUE(form->EditCopyCmd->isEnabled());
    form->EditCutCmd->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), "some ");
    // Paste turns on because the cut text is now on the clipboard.
    EXPECT_TRUE(form->EditPasteCmd->isEnabled());
    EXPECT_TRUE(form->EditUndoCmd->isEnabled());
    // The cut removed the selection, so copy is disabled again.
    EXPECT_FALSE(form->EditCopyCmd->isEnabled());
    form->EditUndoCmd->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), "some words");
}

TEST_F(EditorFixture, FileCommandsDropAndProgramArgument)
{
    EXPECT_EQ(form->fileName(), "Untitled");
    EXPECT_TRUE(form->windowTitle().startsWith("Untitled - "));

    // Save with no file name asks for one; an existing file is overwritten only on Yes.
    form->loadBytes("draft");
    const QString existing = writeFile("existing.rtf", "keep me");
    // One call scripts both the save dialog's chosen path and the reply to the overwrite question.
    prompter.file(existing).answer(BtnNo);
    form->FileSaveCmd->trigger();
    EXPECT_EQ(prompter.lastText(), "OK to overwrite " + existing);
    EXPECT_EQ(prompter.prompts.back().buttons, Buttons(BtnYes | BtnNo | BtnCancel));
    // Refusing the overwrite leaves the form unnamed and the existing file's bytes untouched.
    EXPECT_EQ(form->fileName(), "Untitled");
    QFile kept(existing);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), "keep me");

    prompter.file(existing).answer(BtnYes);
    form->FileSaveCmd->trigger();
    EXPECT_EQ(form->fileName(), existing);
    EXPECT_TRUE(form->windowTitle().startsWith("existing.rtf - "));
    EXPECT_EQ(rtf::rtfToPlainText([&] {
                  QFile f(existing);
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()),
              "draft");

    // Open through the dialog.
    const QString other = writeFile("other.txt", "plain file");
    prompter.file(other);
    form->FileOpenCmd->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), "plain file");
    EXPECT_EQ(form->fileName(), other);
    // A freshly opened file counts as unmodified.
    EXPECT_FALSE(form->Editor->document()->isModified());

    // A file that cannot be read is reported and changes nothing.
    prompter.file(dir.filePath("missing.rtf"));
    form->FileOpenCmd->trigger();
    EXPECT_TRUE(prompter.lastText().startsWith("Cannot open file"));
    EXPECT_EQ(form->fileName(), other);

    // A dropped file is opened.
    const QString dropped = writeFile("dropped.rtf", "{\\rtf1\\ansi Dropped\\par}");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    // The drop only reaches the editor if the enter event is accepted first; both go to the
    // viewport, where QTextEdit receives mouse and drag events.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Editor->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Editor->viewport(), &drop);
    EXPECT_EQ(form->Editor->toPlainText(), "Dropped");
    EXPECT_EQ(form->fileName(), dropped);

    // The program's first argument.
    EXPECT_EQ(Tfrm_EditForm::openProgramArgument({"quillmar"}), nullptr);
    EXPECT_EQ(Tfrm_EditForm::openProgramArgument({"quillmar", dir.filePath("none.rtf")}), nullptr);
    std::unique_ptr<Tfrm_EditForm> started(Tfrm_EditForm::openProgramArgument({"quillmar", dropped}));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->Editor->toPlainText(), "Dropped");
    EXPECT_EQ(started->fileName(), dropped);
}

TEST_F(EditorFixture, OpenAsReadOnlyRefusesEditsAndSavingOverTheFile)
{
    // Runs the same steps once with the read-only box ticked and once without.
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "read-only ticked" : "not ticked");
        const QString path = writeFile("letter.rtf", "{\\rtf1\\ansi Dear Sir\\par}");
        ticked ? prompter.fileReadOnly(path) : prompter.file(path);
        form->FileOpenCmd->trigger();
        ASSERT_EQ(form->fileName(), path);
        EXPECT_EQ(form->openedReadOnly(), ticked);
        EXPECT_EQ(form->Editor->isReadOnly(), ticked);

        // Typing, formatting from the toolbar and cutting change only an editable text.
        placeCursor(*form->Editor, 0, 0);
        // Typed at the very start, so an editable text begins with "X".
        test::typeText(form->Editor, "X");
        selectWord(*form->Editor, "Sir");
        EXPECT_EQ(form->BoldButton->isEnabled(), !ticked);
        EXPECT_EQ(form->FontSize->isEnabled(), !ticked);
        EXPECT_EQ(form->EditCutCmd->isEnabled(), !ticked);
        EXPECT_TRUE(form->EditCopyCmd->isEnabled());
        form->BoldButton->click();
        form->EditCutCmd->trigger();
        // Unticked: the X is typed and "Sir" is bolded and then cut, leaving "XDear ". Ticked:
        // nothing changes.
        EXPECT_EQ(form->Editor->toPlainText(), ticked ? "Dear Sir" : "XDear ");

        // Save writes over an editable file; a read-only one asks for another name.
        if (ticked)
            prompter.file("");
        form->FileSaveCmd->trigger();
        // Every scripted answer must have been used, which shows the read-only save did open a
        // dialog and the editable one did not.
        EXPECT_TRUE(prompter.done());
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The read-only file on disk keeps its original text.
        EXPECT_EQ(rtf::rtfToPlainText(saved.readAll()), ticked ? "Dear Sir" : "XDear ");
        EXPECT_EQ(form->fileName(), path);
    }

    // A copy saved under a new name is the user's own file again.
    const QString path = writeFile("letter.rtf", "{\\rtf1\\ansi Dear Sir\\par}");
    prompter.fileReadOnly(path);
    form->FileOpenCmd->trigger();
    const QString copy = dir.filePath("copy.rtf");
    prompter.file(copy);
    // Saving under a new name clears the read-only state and re-enables editing and the toolbar.
    form->FileSaveCmd->trigger();
    EXPECT_EQ(form->fileName(), copy);
    EXPECT_FALSE(form->openedReadOnly());
    EXPECT_FALSE(form->Editor->isReadOnly());
    EXPECT_TRUE(form->BoldButton->isEnabled());

    // New starts an editable text.
    prompter.fileReadOnly(path);
    form->FileOpenCmd->trigger();
    // New after a read-only open starts an editable document.
    form->FileNewCmd->trigger();
    EXPECT_FALSE(form->Editor->isReadOnly());
}

// The real open dialog: Qt's own, with the tick box in its layout.
TEST(ReadOnlyOpenDialog, TheTickBoxIsPartOfTheDialogAndAnswersTheChoice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.rtf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 x}");
    }
    for (const bool ticked : {true, false}) {
        bool seen = false;
        // The zero-delay timer fires once the modal dialog's own event loop is running, so it can
        // inspect the dialog and accept it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ReadOnlyOpenDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no read-only open dialog";
                // If some other modal window appeared, it is closed so the blocking call below
                // returns instead of hanging.
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->windowTitle(), "Open");
            ASSERT_TRUE(dialog->readOnlyBox);
            EXPECT_EQ(dialog->readOnlyBox->text(), "Open as &read-only");
            EXPECT_GE(dialog->layout()->indexOf(dialog->readOnlyBox), 0);
            EXPECT_TRUE(dialog->readOnlyBox->isVisible());
            dialog->readOnlyBox->setChecked(ticked);
            dialog->selectFile(path);
            // Accepting through the meta-object acts as if the user pressed Open on the selected
            // file.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        WidgetPrompter prompter;
        bool readOnly = !ticked;
        EXPECT_EQ(prompter.openFileNameReadOnly("Open", dir.path(), "Rich Text Files (*.rtf)", readOnly), path);
        EXPECT_TRUE(seen);
        EXPECT_EQ(readOnly, ticked);
    }
}

TEST_F(EditorFixture, RulerMarkersSetTheIndents)
{
    const struct {
        int points;
        int pixels;
    } conversions[] = {{0, 2}, {3, 6}, {18, 26}, {-6, -6}};
    for (const auto& c : conversions) {
        EXPECT_EQ(ruler::firstMarkerLeft(c.points), c.pixels);
        EXPECT_EQ(ruler::firstIndentAt(c.pixels, 4), c.points);
    }

    form->loadBytes("A paragraph");
    EditRuler& r = *form->Ruler;
    // Sends a synthetic left-button mouse event at x within the widget; the button state is empty
    // only on release.
    auto mouse = [](QWidget* w, QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 5), w->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    // Press, move and release on the marker drag it by the given number of pixels.
    auto drag = [&](QLabel* marker, int by) {
        mouse(marker, QEvent::MouseButtonPress, 4);
        mouse(marker, QEvent::MouseMove, 4 + by);
        mouse(marker, QEvent::MouseButtonRelease, 4 + by);
    };
    EXPECT_EQ(r.FirstInd->x(), 2);
    EXPECT_EQ(r.LeftInd->x(), 2);

    // 24 pixels is 18 points. The middle value is the other lines' indent less the first line's: 0
    // − 18 = −18.
    drag(r.FirstInd, 24); // the first line 18 points in, the others stay
    RulerIndents want{18, -18, 0};
    EXPECT_EQ(ruler::indentsOf(form->Editor->textCursor().blockFormat()), want);
    EXPECT_EQ(r.FirstInd->x(), 26);
    EXPECT_EQ(r.LeftInd->x(), 2);

    // 48 pixels is 36 points, so the middle value becomes 36 − 18 = 18 while the first line stays
    // at 18.
    drag(r.LeftInd, 48); // the other lines 36 points in
    want = {18, 18, 0};
    EXPECT_EQ(ruler::indentsOf(form->Editor->textCursor().blockFormat()), want);
    EXPECT_EQ(r.LeftInd->x(), 50);

    const int rightAt = r.RightInd->x();
    // Dragging the right marker 24 pixels left sets an 18-point right indent.
    drag(r.RightInd, -24);
    want = {18, 18, 18};
    EXPECT_EQ(ruler::indentsOf(form->Editor->textCursor().blockFormat()), want);
    EXPECT_EQ(r.RightInd->x(), rightAt - 24);

    // The indents reach the stored rich text.
    QTextDocument doc;
    // Reading back the saved rich text shows the ruler indents are part of what richText stores.
    rtf::readRtf(form->richText(), doc);
    EXPECT_EQ(ruler::indentsOf(doc.firstBlock().blockFormat()), want);
}

// Without a printer, a workstation printing to a folder gets the text there
// as one PDF job, and no print dialog is shown.
TEST_F(EditorFixture, PrintGoesToTheRawPrintFolder)
{
    QTemporaryDir printed;
    // The folder is named through this environment variable; it is unset right after printing so
    // no later test prints there.
    qputenv("QUILLMAR_RAW_PRINT_DIR", printed.path().toLocal8Bit());
    form->loadBytes("Notes to print");
    form->FilePrint();
    qunsetenv("QUILLMAR_RAW_PRINT_DIR");
    EXPECT_TRUE(prompter.prompts.empty()) << prompter.texts().join('|').toStdString();
    const QStringList jobs = QDir(printed.path()).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(jobs.size(), 1) << QDir(printed.path()).entryList().join(", ").toStdString();
    QFile pdf(QDir(printed.path()).filePath(jobs[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Every PDF file starts with the bytes "%PDF".
    EXPECT_EQ(pdf.read(4), "%PDF");
}
