/*
 * Table tests for two small helpers. SplitCsvLine appends the fields of one line to a caller's
 * list. mailToLink builds a mailto link, and OpenMailTo passes that link to whichever ShellOpener
 * is installed.
 */
#include "core/open_mail_to.h"
#include "core/split_csv_line.h"
#include "support/recording_shell_opener.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(SplitCsvLine, Table)
{
    // In these cases double quotes do not keep a comma inside one field. Empty unquoted fields and
    // a trailing comma add nothing. An empty quoted pair adds an empty item, and spaces around
    // fields are kept.
    const struct {
        QString line;
        QStringList items;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"x,y\",z", {"x", "y", "z"}},
        {"a,,b", {"a", "b"}},
        {"'O''Brien'", {"O", "Brien"}},
        {"\"\",a", {"", "a"}},
        {"a,b,", {"a", "b"}},
        {" a , b ", {" a ", " b "}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QStringList items;
        EXPECT_TRUE(SplitCsvLine(c.line, items));
        EXPECT_EQ(items, c.items) << c.line.toStdString();
    }
    // The list is not cleared first, so the new field lands after "first".
    QStringList appended{"first"};
    SplitCsvLine("x", appended);
    EXPECT_EQ(appended, QStringList({"first", "x"}));
}

TEST(OpenMailTo, Links)
{
    // A blank or space-only subject adds no query. The address's ?, = and , are percent-encoded,
    // so the subject is the only query part of the link.
    const struct {
        QString address, subject, link;
    } cases[] = {
        {"jo@example.com", "", "mailto:jo@example.com"},
        {"jo@example.com", "   ", "mailto:jo@example.com"},
        {"jo@example.com", "File 12 & co", "mailto:jo@example.com?subject=File%2012%20%26%20co"},
        {"jo@example.com?bcc=spy@x.com", "", "mailto:jo@example.com%3Fbcc%3Dspy@x.com"},
        {"a@x.com,b@y.com", "Hi", "mailto:a@x.com%2Cb@y.com?subject=Hi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mailToLink(c.address, c.subject), c.link) << c.address.toStdString();
    // A 400-character subject is cut so that the whole link is exactly 255 characters long.
    EXPECT_EQ(mailToLink("a@b.c", QString(400, 'x')).size(), 255);

    RecordingShellOpener opener;
    // The opener is a global hook, so it is uninstalled afterwards; the pointer would otherwise
    // outlive this local recorder.
    ShellOpener::install(&opener);
    EXPECT_TRUE(OpenMailTo("jo@example.com", "Re"));
    EXPECT_EQ(opener.opened, QStringList({"mailto:jo@example.com?subject=Re"}));
    ShellOpener::install(nullptr);
}
