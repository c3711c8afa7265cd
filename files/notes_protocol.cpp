/*
 * Opens, tracks and closes one rich-text notes editor per client. openClientNotes locks the
 * client's row in a new read-committed transaction, loads the returned bytes into a new
 * Tfrm_EditForm and hands the transaction to a NotesSession parented to that editor. The editor's
 * close step calls writeBack, which stores the text if it changed and then commits. The editors()
 * table, keyed by the normalized client number, is the shared state: a session adds itself when
 * built and removes itself after a successful writeBack, or when destroyed without one. The first
 * entry added and the last one removed toggle BlobEditActive and the toolbar hook.
 */
#include "files/notes_protocol.h"

#include "core/transaction_state.h"
#include "files/edit_form.h"
#include "engine/client_notes.h"
#include "platform/text/format.h"
#include "platform/seams/prompter.h"

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextEdit>

#include <memory>

namespace qm::notes {

namespace {

const QString kLocked = QStringLiteral("This Client record is locked by another user, please try again later");

// Both hooks start empty, and every caller tests them first: without a toolbar hook nothing is
// hidden, and without a present hook the editor is simply shown.
struct Hooks {
    std::function<void(bool)> toolbar;
    std::function<void(Tfrm_EditForm&)> present;
};

// A function-local static, built on first use, so the hooks can be set before any editor opens.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

// The open notes editors by stored client number.
QHash<QString, QPointer<Tfrm_EditForm>>& editors()
{
    // QPointer values: an editor deleted while still listed reads back as null from value(), so
    // clientNotesEditor returns nullptr rather than a dangling pointer.
    static QHash<QString, QPointer<Tfrm_EditForm>> open;
    return open;
}

// Every insert, lookup and removal goes through this key, so the stored and trimmed forms of one
// client number share one entry.
QString clientKey(const QString& clientNo) { return text::clientNumber(clientNo); }

// An editor inside an MDI frame is reached by activating its frame; a top-level editor is shown,
// raised and activated. In both cases focus goes to its text.
void bringToFront(Tfrm_EditForm& editor)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor.parentWidget())) {
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        editor.show();
        editor.raise();
        editor.activateWindow();
    }
    editor.Editor->setFocus();
}


// One client's notes in one editor: holds the row lock until the editor
// closes and writes the text back through it.
class NotesSession : public QObject {
public:
    NotesSession(Tfrm_EditForm* editor, std::unique_ptr<db::Transaction> tx, QString key,
                 std::function<void(const QString&)> stored)
        : QObject(editor)
        , m_editor(editor)
        , m_tx(std::move(tx))
        , m_key(std::move(key))
        , m_stored(std::move(stored))
    {
        // Measured before the insert, so only the editor that makes the table non-empty hides the
        // toolbar.
        const bool first = editors().isEmpty();
        editors().insert(m_key, editor);
        transaction::BlobEditActive = true;
        transaction::BlobWorkFile.clear();
        if (first && hooks().toolbar)
            hooks().toolbar(false);
    }

    ~NotesSession() override
    {
        // Destroyed without its close (its owner went first): the notes are
        // not written and the lock is released.
        if (!m_done) {
            m_tx->rollbackQuietly();
            unregister();
        }
    }

    // The editor's close: write the notes when they changed, commit.
    bool writeBack()
    {
        // On a database error the message is shown and false is returned with m_done still false:
        // the session stays registered, a later close runs writeBack again, and the destructor
        // still rolls back.
        try {
            if (m_editor->changedSinceLoad())
                trust::storeClientNotes(*m_tx, m_key, m_editor->richText());
            m_tx->commit();
        } catch (const db::DbError& e) {
            Prompter::instance().error(e.text());
            return false;
        }
        m_done = true;
        unregister();
        // Runs only after the commit and the removal, so the callback already sees no open editor
        // for this client.
        if (m_stored)
            m_stored(m_key);
        return true;
    }

private:
    // Only the removal that empties the table clears BlobEditActive and shows the toolbar again.
    void unregister()
    {
        editors().remove(m_key);
        if (editors().isEmpty()) {
            transaction::BlobEditActive = false;
            transaction::BlobWorkFile.clear();
            if (hooks().toolbar)
                hooks().toolbar(true);
        }
    }

    Tfrm_EditForm* m_editor;
    std::unique_ptr<db::Transaction> m_tx;
    QString m_key;
    std::function<void(const QString&)> m_stored;
    bool m_done = false;
};

} // namespace

void setMainToolbarHook(std::function<void(bool visible)> hook) { hooks().toolbar = std::move(hook); }
void setPresentHook(std::function<void(Tfrm_EditForm& editor)> hook) { hooks().present = std::move(hook); }

// A missing key yields a null QPointer, whose data() is nullptr.
Tfrm_EditForm* clientNotesEditor(const QString& clientNo) { return editors().value(clientKey(clientNo)).data(); }

int openNotesEditorCount() { return static_cast<int>(editors().size()); }

Tfrm_EditForm* openClientNotes(db::ConnectionPtr conn, const QString& clientNo, QWidget* owner,
                               std::function<void(const QString& clientNo)> stored)
{
    const QString key = clientKey(clientNo);
    if (Tfrm_EditForm* open = clientNotesEditor(key)) {
        bringToFront(*open);
        return open;
    }

    // Until it is moved into the session, each early return rolls this transaction back first, so
    // no lock is left behind.
    auto tx = std::make_unique<db::Transaction>(std::move(conn), db::TxKind::ReadCommitted);
    QByteArray notes;
    try {
        // An empty optional means no row was found for the key: the client is reported as missing,
        // which is different from a locked row.
        const std::optional<QByteArray> stored = trust::lockClientNotes(*tx, key);
        if (!stored) {
            tx->rollbackQuietly();
            Prompter::instance().information(QStringLiteral("Could not find Client:") + key +
                                             QStringLiteral(", try Index Rebuild"));
            return nullptr;
        }
        notes = *stored;
    } catch (const db::LockConflict&) {
        tx->rollbackQuietly();
        Prompter::instance().message(kLocked, MsgType::Warning, BtnNo | BtnOk);
        return nullptr;
    } catch (const db::DbError& e) {
        tx->rollbackQuietly();
        Prompter::instance().error(e.text());
        return nullptr;
    }

    auto* editor = new Tfrm_EditForm(owner);
    editor->loadBytes(notes);
    // From here the session owns the transaction. The lambda's raw pointer stays valid because the
    // session is a child of the editor that holds the lambda.
    auto* session = new NotesSession(editor, std::move(tx), key, std::move(stored));
    editor->setCloseStep([session] { return session->writeBack(); });
    if (hooks().present)
        hooks().present(*editor);
    else
        editor->show();
    editor->Editor->setFocus();
    return editor;
}

// Closing the editor runs its close step. Success is judged by whether the editor is still listed
// afterwards: if the commit fails, the entry remains and the result is false.
bool closeClientNotes(const QString& clientNo)
{
    Tfrm_EditForm* editor = clientNotesEditor(clientNo);
    if (!editor)
        return true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget()))
        sub->close();
    else
        editor->close();
    return clientNotesEditor(clientNo) == nullptr;
}

bool closeAllClientNotes()
{
    bool all = true;
    // keys() is a copy taken before the loop, because each close removes entries from the hash.
    // closeClientNotes comes first in the expression, so every editor is still tried after a
    // failure.
    for (const QString& key : editors().keys())
        all = closeClientNotes(key) && all;
    return all;
}

} // namespace qm::notes
