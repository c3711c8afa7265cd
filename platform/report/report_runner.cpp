/*
 * Runs one report definition against the database and builds the ReportData that callers print or
 * export. It first checks that the query is a single SELECT that does not touch the users' table,
 * then resolves each parameter from the launcher's values or a prompt and binds them in
 * placeholder order. Inside a read-only transaction it checks the engine's plan and the returned
 * column names, requires every field the definition names, then streams rows: filters drop rows,
 * group breaks emit footers and headers, and detail rows build sums and running balances.
 * Afterwards it adds the totals row and expands the company, header and note templates against the
 * last row kept.
 */
#include "platform/report/report_runner.h"

#include "platform/report/report_error.h"
#include "platform/report/report_sql.h"
#include "platform/report/report_template.h"
#include "platform/report/value_format.h"
#include "platform/text/money.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"

#include <QHash>
#include <QRegularExpression>

namespace qm::report {

namespace {

// A missing or NULL value counts as 0 cents, so filters, sums and balances treat empty fields as
// zero.
qint64 centsOf(const QVariant& v)
{
    return (!v.isValid() || v.isNull()) ? 0 : text::toCents(v.toDouble());
}

bool passes(FilterTest t, qint64 c)
{
    switch (t) {
    case FilterTest::NonZero:
        return c != 0;
    case FilterTest::Zero:
        return c == 0;
    case FilterTest::Positive:
        return c > 0;
    case FilterTest::Negative:
        return c < 0;
    }
    // A test outside the four listed ones keeps the row.
    return true;
}

// The state of one open group.
struct OpenGroup {
    // The group field's value at the group's first row; a different value in a later row is a
    // break.
    QVariant value;
    std::vector<qint64> sums;
    std::vector<std::optional<qint64>> closing; // running balances at the group's last row
    // Detail rows kept since the group opened, shown as the footer's count.
    qint64 count = 0;
    // The group's latest detail row, against which its footer template is expanded.
    QVariantList lastRow;
};

} // namespace

ReportRunner::ReportRunner(db::ConnectionPtr conn, RunOptions options)
    : m_conn(std::move(conn)), m_options(std::move(options))
{
}

// Loads the definition from the file (errors 501/502) and reports the given path as the report's
// file.
ReportData ReportRunner::run(const QString& path, const ReportParams& params)
{
    return run(ReportDefinition::load(path), params, path);
}

ReportData ReportRunner::run(const ReportDefinition& def, const ReportParams& params, const QString& path)
{
    const QString& shortDate = m_options.shortDateFormat;
    // A fixed time in the options makes Today and printedAt repeatable; otherwise the clock
    // supplies it.
    const QDateTime now = m_options.now.isValid() ? m_options.now : Clock::instance().now();

    // This text check runs before any prompt or database work; the prepared statement is checked
    // again below.
    if (!isSingleSelect(def.sql))
        throw ReportError(ErrNotSelect, QStringLiteral("The report %1 may only run a single SELECT statement.")
                                            .arg(def.fileName));
    // Users' passwords never reach a report, whatever the query calls them:
    // the users' table is refused by name, and again by the engine's plan
    // (which sees through views and derived tables).
    const QString password = QStringLiteral("UPASSWORD");
    // Built once and thrown by each of the password checks: the query text, the plan and the
    // column names.
    const ReportError readsPasswords(ErrForbiddenField,
                                     QStringLiteral("The report %1 may not show users' passwords.").arg(def.fileName));
    if (readsUsersTable(def.sql))
        throw readsPasswords;
    // Fewer values than parameters is allowed: the missing ones are prompted for below.
    if (params.size() > def.parameters.size())
        throw ReportError(ErrParameterCount, QStringLiteral("The report %1 has %2 parameters; %3 were given.")
                                                 .arg(def.fileName)
                                                 .arg(def.parameters.size())
                                                 .arg(params.size()));

    ReportData data;
    data.reportFile = path.isEmpty() ? def.fileName : path;
    data.title = def.title;
    data.landscape = def.landscape;
    data.printer = def.printer;
    data.printedAt = now;

    // Parameters in order: given, or asked with no proposal.
    for (int i = 0; i < def.parameters.size(); ++i) {
        const ParamDef& pd = def.parameters[i];
        QString text;
        // A value given and not marked prompted is used as it is; prompted or missing values are
        // asked with an empty proposal.
        if (i < params.size() && !params[i].isPrompted()) {
            text = *params[i].value;
        } else {
            QString typed;
            // inputQuery returning false means the user cancelled, which stops the whole report.
            if (!Prompter::instance().inputQuery(def.title, pd.prompt, typed))
                throw ReportError(ErrCancelled, QStringLiteral("Request cancelled by the user."));
            text = typed;
        }
        data.params.push_back(resolveParam(pd, text, now.date(), shortDate));
    }
    auto paramDisplay = [&](const QString& name) -> QString {
        const int i = def.parameterIndex(name);
        return i < 0 ? QString() : data.params[i].display;
    };

    // The query's values, in placeholder order.
    const BoundSql bound = bindNamedParameters(def.sql);
    QVariantList values;
    for (const auto& p : bound.placeholders) {
        // Placeholders are matched to parameters by name, so one parameter may feed several
        // placeholders.
        const ResolvedParam& rp = data.params[def.parameterIndex(p.name)];
        QVariant v = rp.value;
        if (!p.form.isEmpty() && rp.type != ParamType::Date)
            throw ReportError(ErrMalformed, QStringLiteral("The report file %1 is not a valid report definition: "
                                                           "\":%2.%3\" needs a date parameter.")
                                                .arg(def.fileName, p.name, p.form));
        // Date parameters bind by form: "next" gives the start of the following day, "ymd" gives
        // yyyyMMdd text, and no form gives the start of the day itself.
        if (v.typeId() == QMetaType::QDate) {
            const QDate d = v.toDate();
            if (p.form == QLatin1String("next"))
                v = QDateTime(d.addDays(1), QTime(0, 0));
            else if (p.form == QLatin1String("ymd"))
                v = d.toString(QStringLiteral("yyyyMMdd"));
            else
                v = QDateTime(d, QTime(0, 0));
        }
        values << v;
    }

    // Columns and their formats.
    QVector<ValueFormat> formats;
    for (const auto& c : def.columns) {
        formats.push_back(ValueFormat(c.format, shortDate));
        ReportColumn rc;
        rc.title = c.title;
        rc.width = c.width;
        // Summed and running columns count as amounts even with a non-amount format, which also
        // makes their default alignment right.
        rc.amount = formats.back().isAmount() || c.sum || c.running.has_value();
        rc.align = !c.align.isEmpty() ? c.align : (rc.amount ? QStringLiteral("right") : QStringLiteral("left"));
        data.columns.push_back(rc);
    }
    const int ncol = static_cast<int>(def.columns.size());
    const int ngroup = static_cast<int>(def.groups.size());

    // The hook runs before the transaction opens, once per run.
    if (m_options.beforeQuery)
        m_options.beforeQuery();
    // Every exit from the try below either commits this read-only transaction or rolls it back.
    db::Transaction tx(m_conn, db::TxKind::ReadOnly);
    try {
        db::Statement st(tx, bound.sql);
        if (!st.isSelect())
            throw ReportError(ErrNotSelect, QStringLiteral("The report %1 may only run a single SELECT statement.")
                                                .arg(def.fileName));
        static const QRegularExpression usersTable(QStringLiteral("\\bTable \"LUSER\""));
        const QString plan = st.explainedPlan();
        // An empty plan is refused too, so a query whose plan cannot be read never runs.
        if (plan.isEmpty() || plan.contains(usersTable))
            throw readsPasswords;
        st.execute(values);

        // Every field the definition names must come from the query.
        QHash<QString, int> index;
        // Column names are keyed in upper case, so every field lookup ignores case; with duplicate
        // names the later column wins.
        for (int i = 0; i < st.columnCount(); ++i) {
            if (st.columnName(i).compare(password, Qt::CaseInsensitive) == 0)
                throw readsPasswords;
            index.insert(st.columnName(i).toUpper(), i);
        }
        // Empty names are skipped, so optional fields such as key, opening or resetOn need no
        // column.
        auto require = [&](const QString& field) {
            if (!field.isEmpty() && !index.contains(field.toUpper()))
                throw ReportError(ErrUnknownField, QStringLiteral("The report %1 names the field \"%2\", which its "
                                                                  "query does not return.")
                                                       .arg(def.fileName, field));
        };
        for (const auto& c : def.columns) {
            if (c.running) {
                require(c.running->credit);
                require(c.running->debit);
                // A "?name" opening reads a parameter, not a field.
                if (!c.running->opening.startsWith(QLatin1Char('?')))
                    require(c.running->opening);
            } else {
                require(c.field);
            }
        }
        for (const auto& g : def.groups) {
            require(g.field);
            for (const auto& f : templateFields(g.header) + templateFields(g.footer))
                require(f);
        }
        for (const auto& f : def.filters)
            require(f.field);
        require(def.key);
        for (const auto& f : templateFields(def.totalsLabel))
            require(f);
        // The company template's fields are required like those of the header and note lines.
        for (const auto& line : def.notes + def.headerLines + QStringList{def.company})
            for (const auto& f : templateFields(line))
                require(f);

        // An unknown name yields a null value rather than an error.
        auto fieldOf = [&](const QVariantList& row, const QString& name) -> QVariant {
            const auto it = index.constFind(name.toUpper());
            return it == index.constEnd() ? QVariant() : row.value(*it);
        };
        // A field in a text: in its column's format when a column shows it.
        auto fieldText = [&](const QVariantList& row, const QString& name) -> QString {
            for (int c = 0; c < ncol; ++c)
                if (!def.columns[c].running && def.columns[c].field.compare(name, Qt::CaseInsensitive) == 0)
                    return formats[c].format(fieldOf(row, name));
            for (const auto& [field, code] : def.fieldFormats)
                if (field.compare(name, Qt::CaseInsensitive) == 0)
                    return ValueFormat(code, shortDate).format(fieldOf(row, name));
            return plainText(fieldOf(row, name), shortDate);
        };
        auto expand = [&](const QString& tpl, const QVariantList& row, qint64 count) {
            TemplateValues tv;
            tv.param = paramDisplay;
            tv.field = [&](const QString& f) { return fieldText(row, f); };
            tv.count = count;
            return expandTemplate(tpl, tv);
        };

        // State carried across rows: the open groups, grand totals per summed column, and each
        // running column's balance.
        std::vector<OpenGroup> open(ngroup);
        std::vector<qint64> totals(ncol, 0);
        std::vector<std::optional<qint64>> running(ncol);
        QVariantList lastRow;
        bool first = true;

        // Summed columns show their sums, running columns the closing balance when one was
        // recorded, and other columns an empty cell.
        auto footerRow = [&](int level, const QString& label, const std::vector<qint64>& sums,
                             const std::vector<std::optional<qint64>>& closing, qint64 count, RowKind kind) {
            ReportRow r;
            r.kind = kind;
            r.level = level;
            r.label = label;
            r.count = count;
            r.cents.resize(ncol);
            for (int c = 0; c < ncol; ++c) {
                QString cell;
                if (def.columns[c].sum) {
                    r.cents[c] = sums[c];
                    cell = formats[c].formatCents(sums[c]);
                } else if (def.columns[c].running && closing[c]) {
                    r.cents[c] = closing[c];
                    cell = formats[c].formatCents(*closing[c]);
                }
                r.cells << cell;
            }
            data.rows.push_back(r);
        };
        // Emits footers from the innermost group out to downTo; groups without a footer template
        // emit nothing.
        auto closeGroups = [&](int downTo) {
            for (int g = ngroup - 1; g >= downTo; --g) {
                if (!def.groups[g].footer.isEmpty())
                    footerRow(g, expand(def.groups[g].footer, open[g].lastRow, open[g].count).text, open[g].sums,
                              open[g].closing, open[g].count, RowKind::GroupFooter);
            }
        };

        while (st.next()) {
            const QVariantList row = st.row();
            bool keep = true;
            // Every filter must pass; a dropped row affects no group, total, balance, key or
            // count.
            for (const auto& f : def.filters)
                keep = keep && passes(f.test, centsOf(fieldOf(row, f.field)));
            if (!keep)
                continue;

            // breakLevel is the outermost group whose value changed, or ngroup when none did. With
            // groups region then account, a row changing only the account gives 1: the account
            // footer closes, a new account header opens, and the region stays open.
            int breakLevel = ngroup;
            if (first) {
                breakLevel = 0;
            } else {
                for (int g = 0; g < ngroup; ++g)
                    if (fieldOf(row, def.groups[g].field) != open[g].value) {
                        breakLevel = g;
                        break;
                    }
            }
            if (!first && breakLevel < ngroup)
                closeGroups(breakLevel);
            // Opens the broken group and all groups inside it, each with fresh sums and its header
            // row.
            for (int g = breakLevel; g < ngroup; ++g) {
                open[g] = OpenGroup{fieldOf(row, def.groups[g].field), std::vector<qint64>(ncol, 0),
                                    std::vector<std::optional<qint64>>(ncol), 0, row};
                ReportRow h;
                h.kind = RowKind::GroupHeader;
                h.level = g;
                h.label = def.groups[g].header.isEmpty() ? fieldText(row, def.groups[g].field)
                                                         : expand(def.groups[g].header, row, 0).text;
                for (int c = 0; c < ncol; ++c)
                    h.cells << QString();
                h.cents.resize(ncol);
                data.rows.push_back(h);
            }

            ReportRow d;
            d.kind = RowKind::Detail;
            d.cents.resize(ncol);
            for (int c = 0; c < ncol; ++c) {
                const ColumnDef& cd = def.columns[c];
                if (cd.running) {
                    // groupIndex gives -1 when resetOn names no group, and then the balance never
                    // starts again.
                    const int reset = cd.running->resetOn.isEmpty() ? -1 : def.groupIndex(cd.running->resetOn);
                    // The first row always sets the opening; later a break at the reset group or
                    // any outer one does. With reset at group 1 of two, breakLevel 0 or 1 resets
                    // and 2 (no break) carries on.
                    if (first || (reset >= 0 && breakLevel <= reset)) {
                        const QString& o = cd.running->opening;
                        qint64 start = 0;
                        if (o.startsWith(QLatin1Char('?')))
                            start = centsOf(data.params[def.parameterIndex(o.mid(1))].value);
                        else if (!o.isEmpty())
                            start = centsOf(fieldOf(row, o));
                        running[c] = start;
                    }
                    *running[c] += centsOf(fieldOf(row, cd.running->credit)) - centsOf(fieldOf(row, cd.running->debit));
                    d.cents[c] = running[c];
                    d.cells << formats[c].formatCents(*running[c]);
                } else {
                    const QVariant v = fieldOf(row, cd.field);
                    // Cents are kept only for amount or summed columns with a value, so other
                    // cells carry no number.
                    if ((formats[c].isAmount() || cd.sum) && !v.isNull() && v.isValid())
                        d.cents[c] = centsOf(v);
                    d.cells << formats[c].format(v);
                    // A summed amount goes into the grand total and into every open group at once.
                    if (cd.sum) {
                        const qint64 amount = centsOf(v);
                        totals[c] += amount;
                        for (auto& g : open)
                            g.sums[c] += amount;
                    }
                }
            }
            // After each detail row every open group takes its count, last row and balances, so a
            // footer sees the last row of its own group.
            for (auto& g : open) {
                ++g.count;
                g.lastRow = row;
                for (int c = 0; c < ncol; ++c)
                    if (def.columns[c].running)
                        g.closing[c] = running[c];
            }
            data.rows.push_back(d);
            // With a key field, each kept row adds its value as text, in row order.
            if (!def.key.isEmpty())
                data.keys << fieldOf(row, def.key).toString();
            ++data.detailCount;
            lastRow = row;
            first = false;
        }
        st.close();
        // Groups are closed only when a row was kept; with no rows no footer is emitted.
        if (!first)
            closeGroups(0);

        // The totals row appears even with no rows, then with zero sums and an empty last row.
        if (def.totals) {
            // A balance that starts again in each group has no single closing value.
            std::vector<std::optional<qint64>> closing(ncol);
            for (int c = 0; c < ncol; ++c)
                if (def.columns[c].running && def.columns[c].running->resetOn.isEmpty())
                    closing[c] = running[c];
            footerRow(0, expand(def.totalsLabel, lastRow, data.detailCount).text, totals, closing, data.detailCount,
                      RowKind::Total);
        }

        // Company, header and note templates are expanded against the last kept row and the total
        // detail count.
        const auto withLast = [&](const QString& tpl) { return expand(tpl, lastRow, data.detailCount); };
        data.company = withLast(def.company).text;
        for (const auto& line : def.headerLines) {
            const ExpandedText e = withLast(line);
            // A line is dropped only when it refers to values and all of them came out empty.
            if (e.references == 0 || !e.allEmpty)
                data.headerLines << e.text;
        }
        for (const auto& line : def.notes) {
            const ExpandedText e = withLast(line);
            if (e.references == 0 || !e.allEmpty)
                data.notes << e.text;
        }
        tx.commit();
    } catch (const db::DbError& e) {
        tx.rollback();
        throw ReportError(ErrQueryFailed, QStringLiteral("The report's query failed: %1").arg(e.text()));
    } catch (...) {
        tx.rollback();
        throw;
    }
    return data;
}

} // namespace qm::report
