// SQL text helpers: number formats, parameters, the added WHERE condition,
// the first FROM table and script splitting. No server needed.
#include "db/sqltext.h"

#include <QTest>

using namespace kzo::db;

// Data-driven QtTest suite for the SQL text helpers: each `_data` slot adds named rows, and the
// slot of the same name without `_data` runs once per row, reading the columns back with QFETCH.
class TestSqlText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // fmtInt pads on the left with blanks up to `width` and never cuts digits. 12345 at width 3
    // stays five characters wide. The minus sign counts toward the width: -7 at width 4 is two
    // blanks and then "-7".
    void intWidths_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("region in 3") << qint64(5) << 3 << QStringLiteral("  5");
        QTest::newRow("exact width") << qint64(123) << 3 << QStringLiteral("123");
        QTest::newRow("grows wider") << qint64(12345) << 3 << QStringLiteral("12345");
        QTest::newRow("negative") << qint64(-7) << 4 << QStringLiteral("  -7");
        // A width of 0 means no padding at all, so the bare digits come back.
        QTest::newRow("zero width") << qint64(42) << 0 << QStringLiteral("42");
    }
    void intWidths()
    {
        QFETCH(qint64, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(fmtInt(value, width), expected);
    }

    void exponentForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // The fixed layout is a sign slot (blank or '-'), one digit, a point, 14 decimals, 'E', an
        // exponent sign and four exponent digits: 1+1+1+14+1+1+4 = 23 characters. For example,
        // 12.5 = 1.25 × 10^1 gives " 1.25000000000000E+0001".
        QTest::newRow("price") << 12.5 << QStringLiteral(" 1.25000000000000E+0001");
        // Zero gets exponent +0000 and a zero mantissa digit, not a normalised 1.x form.
        QTest::newRow("zero") << 0.0 << QStringLiteral(" 0.00000000000000E+0000");
        QTest::newRow("negative") << -3.0 << QStringLiteral("-3.00000000000000E+0000");
        // A negative exponent is zero-padded to four digits like a positive one: 0.0125 = 1.25 ×
        // 10^-2 gives "E-0002".
        QTest::newRow("small") << 0.0125 << QStringLiteral(" 1.25000000000000E-0002");
        QTest::newRow("large") << 123456789.0 << QStringLiteral(" 1.23456789000000E+0008");
        // In binary doubles 0.1 + 0.2 is 0.30000000000000004. The 15 significant digits of the
        // layout (one before the point, 14 after) round the tail away.
        QTest::newRow("rounds to 15 digits") << 0.1 + 0.2 << QStringLiteral(" 3.00000000000000E-0001");
    }
    void exponentForm()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        const QString s = fmtExp(value);
        QCOMPARE(s, expected);
        // The length check holds the 23-character width for every row, both the blank sign slot
        // and the '-' one.
        QCOMPARE(s.size(), 23);
    }

    void params()
    {
        const QString sql = QStringLiteral("SELECT ':notparam', `a:b`, x::int, @v:=1, '10:30' -- :comment\n"
                                           "FROM t WHERE a = :region AND b = :Region /* :c */ AND c=:sku_1 # :d\n");
        QStringList names;
        for (const SqlParam &p : findParams(sql))
            names << p.name;
        // Names are case-sensitive, so "region" and "Region" are two entries. They come back in
        // order of appearance, and digits and '_' belong to the name.
        QCOMPARE(names, (QStringList{"region", "Region", "sku_1"}));
        // The callback receives each parameter name and its return value replaces ":name" in the
        // text. Colons that findParams skipped stay as they were.
        const QString out = substituteParams(sql, [](const QString &n) { return QStringLiteral("<%1>").arg(n); });
        QVERIFY(out.contains(QStringLiteral("a = <region> AND b = <Region>")));
        QVERIFY(out.contains(QStringLiteral("c=<sku_1>")));
        QVERIFY(out.contains(QStringLiteral("':notparam'")));
    }

    void addCondition_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // With no WHERE, addCondition inserts "WHERE (cond)" before the first top-level ORDER,
        // GROUP or LIMIT, or at the end. With a WHERE, it wraps the existing condition in
        // parentheses and appends "AND (cond)".
        QTest::newRow("no where") << "SELECT * FROM t"
                                  << "SELECT * FROM t WHERE (x = 1)";
        QTest::newRow("where") << "SELECT * FROM t where a = 2"
                               << "SELECT * FROM t where (a = 2) AND (x = 1)";
        // The parentheses keep the meaning. Without them, "a = 1 or b = 2 AND x = 1" would tie x =
        // 1 to b = 2 only, because AND binds tighter than OR.
        QTest::newRow("or keeps meaning") << "SELECT * FROM t WHERE a = 1 or b = 2"
                                          << "SELECT * FROM t WHERE (a = 1 or b = 2) AND (x = 1)";
        QTest::newRow("order by") << "SELECT * from t order by a"
                                  << "SELECT * from t WHERE (x = 1) order by a";
        // Line breaks between clauses stay where they were; only the condition text changes.
        QTest::newRow("where + order by, lines") << "SELECT * from t\nwhere a = 1\norder by a"
                                                 << "SELECT * from t\nwhere (a = 1) AND (x = 1)\norder by a";
        QTest::newRow("group by") << "SELECT a, count(*) FROM t GROUP BY a ORDER BY a"
                                  << "SELECT a, count(*) FROM t WHERE (x = 1) GROUP BY a ORDER BY a";
        QTest::newRow("where + group by") << "SELECT a FROM t WHERE b=1 GROUP BY a"
                                          << "SELECT a FROM t WHERE (b=1) AND (x = 1) GROUP BY a";
        QTest::newRow("limit") << "SELECT * FROM t LIMIT 5"
                               << "SELECT * FROM t WHERE (x = 1) LIMIT 5";
        // The WHERE inside the parenthesised subquery is not top-level, so it is left alone and a
        // new WHERE is added to the outer query.
        QTest::newRow("subquery where ignored") << "SELECT (SELECT 1 FROM u WHERE u.a = 1) AS s FROM t"
                                                << "SELECT (SELECT 1 FROM u WHERE u.a = 1) AS s FROM t WHERE (x = 1)";
        // The `and` inside the parenthesised ON clause is not taken for part of a WHERE. The new
        // WHERE lands after the join, before ORDER BY.
        QTest::newRow("join on with parentheses")
            << "SELECT * FROM a left join b on (a.id=b.id and kind='ST') order by id desc"
            << "SELECT * FROM a left join b on (a.id=b.id and kind='ST') WHERE (x = 1) order by id desc";
        // Keywords inside a quoted literal are plain text. Only the real WHERE is extended, and
        // the literal's "order by" is not taken as a clause.
        QTest::newRow("keyword in literal") << "SELECT * FROM t WHERE name = 'order by where'"
                                            << "SELECT * FROM t WHERE (name = 'order by where') AND (x = 1)";
        // Keywords match whole words only, so the column order_id does not count as an ORDER
        // clause.
        QTest::newRow("column named order_id") << "SELECT order_id FROM t order by order_id"
                                               << "SELECT order_id FROM t WHERE (x = 1) order by order_id";
        // The condition goes before trailing blanks and comments. Appended after "-- every row" it
        // would become part of the comment and have no effect.
        QTest::newRow("trailing blanks") << "SELECT * FROM t  \n"
                                         << "SELECT * FROM t WHERE (x = 1)  \n";
        QTest::newRow("trailing line comment") << "SELECT * FROM t -- every row\n"
                                               << "SELECT * FROM t WHERE (x = 1) -- every row\n";
        // A '#' comment ends at the newline. The condition is placed before the comment, so the
        // ORDER BY on the next line still follows it.
        QTest::newRow("comment before order by") << "SELECT * FROM t where a = 1 # first\norder by a"
                                                 << "SELECT * FROM t where (a = 1) AND (x = 1) # first\norder by a";
        QTest::newRow("block comment at the end") << "SELECT * FROM t /* all */"
                                                  << "SELECT * FROM t WHERE (x = 1) /* all */";
        QTest::newRow("literal before order by") << "SELECT * FROM t where a = 'z'\norder by a"
                                                 << "SELECT * FROM t where (a = 'z') AND (x = 1)\norder by a";
    }
    void addCondition()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(kzo::db::addCondition(sql, QStringLiteral("x = 1")), expected);
        // A condition of only blanks leaves the SQL unchanged.
        QCOMPARE(kzo::db::addCondition(sql, QStringLiteral("  ")), sql);
    }

    void firstTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("alias");
        // firstFromTable takes the table after the first top-level FROM. When no alias follows,
        // the alias is the table name itself.
        QTest::newRow("plain") << "SELECT * FROM jos_users WHERE a=1"
                               << "jos_users"
                               << "jos_users";
        QTest::newRow("join") << "SELECT distinct a from jos_vm_product\njoin userselection on(x=y)"
                              << "jos_vm_product"
                              << "jos_vm_product";
        // The alias can be written with or without AS, and the backticks around the table name are
        // stripped.
        QTest::newRow("alias") << "select * from jos_vm_orders o where o.a=1"
                               << "jos_vm_orders"
                               << "o";
        QTest::newRow("as alias") << "select * from `jos_vm_orders` AS o"
                                  << "jos_vm_orders"
                                  << "o";
        // A schema prefix is dropped: "shop.t" gives table and alias "t", and the LEFT JOIN after
        // it is not read as an alias.
        QTest::newRow("schema") << "select * from shop.t left join u on 1"
                                << "t"
                                << "t";
        QTest::newRow("right join") << "SELECT * FROM jos_vm_product right join jos_vm_product_price on (1)"
                                    << "jos_vm_product"
                                    << "jos_vm_product";
        // The FROM inside the parenthesised subselect in the column list is skipped; the outer
        // query's FROM decides.
        QTest::newRow("subselect first") << "SELECT (select max(x) from u) FROM t"
                                         << "t"
                                         << "t";
    }
    void firstTable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, alias);
        const FromTable t = firstFromTable(sql);
        QCOMPARE(t.table, table);
        QCOMPARE(t.alias, alias);
    }

    void split()
    {
        // Semicolons inside quoted literals do not split. The "-- ;" comment and the blank piece
        // after the last ';' yield no statements, and each statement is trimmed of blanks and its
        // closing ';', which leaves two parts.
        const QStringList parts =
            splitStatements(QStringLiteral("CALL p(1, 'a;b', @S); SELECT CAST(@S AS SIGNED) AS '@S;x' ; -- ; \n ;"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0], QStringLiteral("CALL p(1, 'a;b', @S)"));
        QCOMPARE(parts[1], QStringLiteral("SELECT CAST(@S AS SIGNED) AS '@S;x'"));
    }

    // A literal ending in a backslash, as the quoting helper writes it for a
    // server without backslash escapes: where the literal ends decides what
    // the rest of the text is. With escapes, the same text is one literal
    // running on to the next quote.
    void literalsAsTheServerReadsThem_data()
    {
        // The Backslash mode travels as an int column and is turned back into the enum with
        // `Backslash(backslash)` in the test slot.
        QTest::addColumn<int>("backslash");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("orderBy");
        // With escapes, `\'` does not close the literal. It runs up to the quote before y, and the
        // quote after y opens a literal that never closes. The whole script is then one statement
        // with no parameters.
        const QString script = QStringLiteral("UPDATE t SET a = 'x\\'; UPDATE t SET b = :b; SELECT 'y'");
        QTest::newRow("escapes") << int(Backslash::Escapes) << QStringList{script} << QStringList{} << false;
        // Plain: the backslash is an ordinary character and 'x\' ends at its quote. That gives
        // three statements, with :b outside any literal.
        QTest::newRow("plain") << int(Backslash::Plain)
                               << QStringList{"UPDATE t SET a = 'x\\'", "UPDATE t SET b = :b", "SELECT 'y'"}
                               << QStringList{"b"} << true;
    }
    void literalsAsTheServerReadsThem()
    {
        QFETCH(int, backslash);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, params);
        QFETCH(bool, orderBy);
        const auto b = Backslash(backslash);
        const QString script = QStringLiteral("UPDATE t SET a = 'x\\'; UPDATE t SET b = :b; SELECT 'y'");
        QCOMPARE(splitStatements(script, b), statements);
        QStringList names;
        for (const SqlParam &p : findParams(script, b))
            names << p.name;
        QCOMPARE(names, params);
        const QString select = QStringLiteral("SELECT * FROM t WHERE a = 'x\\' OR a = 'z' ORDER BY a");
        // The same rule decides ORDER. With escapes, "'x\' OR a = '" is one literal and the quote
        // after z opens another, so ORDER BY lies inside a literal. In plain mode it is top-level.
        QCOMPARE(hasTopLevelClause(select, QStringLiteral("ORDER"), b), orderBy);
        // Only plain mode has a top-level WHERE to extend here, so addCondition is checked only
        // there.
        if (b == Backslash::Plain)
            QCOMPARE(kzo::db::addCondition(select, QStringLiteral("k = 1"), b),
                     QStringLiteral("SELECT * FROM t WHERE (a = 'x\\' OR a = 'z') AND (k = 1) ORDER BY a"));
    }
};

// QTEST_GUILESS_MAIN runs these tests on a core application with no widgets; the helpers only
// handle text.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
