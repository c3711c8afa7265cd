#include "engine/shipped_precedents.h"

#include "platform/db/firebird.h"
#include "support/docx_fixture.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray letter(const QString& field)
{
    return test::makeDocx(test::paragraph(test::textRun("Dear ") + test::formTextField("f1", field)));
}

} // namespace

TEST(ShippedPrecedents, LetterNamesComeFromTheFileNames)
{
    EXPECT_EQ(letterNameOfTemplate("WelcomeLetter.docx"), "Welcome Letter");
    EXPECT_EQ(letterNameOfTemplate("StatementCoveringLetter.docx"), "Statement Covering Letter");
    EXPECT_EQ(letterNameOfTemplate("GST.docx"), "GST");
    EXPECT_EQ(letterNameOfTemplate("Final notice.docx"), "Final notice");
}

// Each sub-folder's Word files become its group's precedents, read as the
// wizard reads them; reading the folder again rewrites them in place.
TEST(ShippedPrecedents, EachFolderIsAGroupAndASecondReadingRewrites)
{
    test::TempDatabase db;
    QTemporaryDir templates;
    write(templates.filePath("Letters/WelcomeLetter.docx"), letter("(Client LastName)"));
    write(templates.filePath("Letters/NoticeOfSale.docx"), letter("(File Number)"));
    write(templates.filePath("Letters/notes.txt"), "not a template");
    write(templates.filePath("Letters/Broken.docx"), "not a zip");
    write(templates.filePath("ChqFormMoore.docx"), letter("(Payee)"));  // not in a group folder

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        const ShippedPrecedents r = importShippedPrecedents(tx, templates.path());
        EXPECT_TRUE(r.decision.isDone()) << r.decision.text.toStdString();
        EXPECT_EQ(r.imported, (QStringList{"Notice Of Sale", "Welcome Letter"}));
        ASSERT_EQ(r.notes.size(), 1) << r.notes.join('|').toStdString();
        EXPECT_TRUE(r.notes[0].startsWith(templates.filePath("Letters/Broken.docx"))) << r.notes[0].toStdString();

        db::Transaction check(db.conn(), db::TxKind::ReadCommitted);
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LGROUP").toInt(), 1);
        EXPECT_EQ(db::queryValue(check, "SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = 'Letters'")
                      .toString(),
                  "Letters");
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LETTER").toInt(), 2);
        EXPECT_EQ(db::queryValue(check, "SELECT LETTERTEMPLATENAME FROM LETTER WHERE LETTERNAME = 'Welcome Letter'")
                      .toString(),
                  "WelcomeLetter.docx");
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LVARS").toInt(), 2);
        EXPECT_EQ(db::queryValue(check, "SELECT FIELDDESCRIPTION FROM LVARS L JOIN LETTER T ON T.LETTERNUMBER = "
                                        "L.LETTERNUMBER WHERE T.LETTERNAME = 'Welcome Letter'")
                      .toString(),
                  "LASTNAME");
        check.commit();
    }
}

TEST(ShippedPrecedents, AMissingFolderIsReported)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    const ShippedPrecedents r = importShippedPrecedents(tx, "/no/such/folder");
    EXPECT_EQ(r.decision.kind, Decision::Kind::Failed);
    EXPECT_TRUE(r.imported.isEmpty());
}
