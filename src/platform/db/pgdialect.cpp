/*
 * Translates the program's SQL, written for the file's engine, into statements the PostgreSQL
 * server takes. translateStatement tokenizes a statement, classifies it with kindOf and rewrites
 * it through a Writer, which numbers parameters as $n, records name spellings and clock calls in
 * the Translation, and changes Null ordering, casts and other forms the two engines read
 * differently. translateDefinition splits a structure statement into its significant tokens
 * (Parsed) and turns each CREATE or DROP of a table, index or trigger, or an added column, into
 * one or more server statements. It also writes row-reporting triggers and comments that keep the
 * names as written. The DescribedTables map it is given changes with each table created, dropped
 * or altered, and createIndex reads it, so a table must pass through the map before its indexes
 * do.
 */
#include "pgdialect.h"
#include "pgtokens.h"

#include "platform/errors.h"

#include <QRegularExpression>
#include <QSet>

namespace db::pg {

namespace {

// Classifies a statement by its first significant token and, for an insert, update or delete, puts
// the lowercased name of the table it writes into table. Example: "DELETE FROM Dvc WHERE ..."
// takes the name after FROM, giving dvc; "DELETE Dvc" takes the name right after DELETE.
StatementKind kindOf(const QList<Token>& tokens, qsizetype first, QString& table)
{
    // first is -1 for a statement with no significant token; one that opens with anything but a
    // word is Other.
    if (first < 0 || tokens.at(first).type != Token::Word)
        return StatementKind::Other;
    const QString w = tokens.at(first).text.toUpper();
    // The lowercased name after index i; empty when nothing follows, or when what follows is
    // neither a word nor a name.
    auto nameAfter = [&](qsizetype i) {
        const qsizetype j = nextSignificant(tokens, i);
        return j >= 0 && (tokens.at(j).type == Token::Word || tokens.at(j).type == Token::Name)
                   ? tokenName(tokens.at(j)).toLower()
                   : QString();
    };
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH") || w == QLatin1String("VALUES"))
        return StatementKind::Select;
    if (w == QLatin1String("INSERT") || w == QLatin1String("REPLACE")) {
        // The first INTO anywhere in the statement names the table; without one the table stays
        // empty.
        for (qsizetype i = first; i < tokens.size(); ++i)
            if (isWord(tokens, i, "INTO")) {
                table = nameAfter(i);
                break;
            }
        return StatementKind::Insert;
    }
    if (w == QLatin1String("UPDATE")) {
        qsizetype i = nextSignificant(tokens, first);
        // UPDATE OR <action> name: skips OR and the word after it to reach the table.
        if (isWord(tokens, i, "OR"))
            i = nextSignificant(tokens, nextSignificant(tokens, i));
        // i is -1 when nothing follows UPDATE, which leaves the table empty.
        if (i >= 0)
            table = tokenName(tokens.at(i)).toLower();
        return StatementKind::Update;
    }
    if (w == QLatin1String("DELETE")) {
        table = nameAfter(nextSignificant(tokens, first) >= 0 && isWord(tokens, nextSignificant(tokens, first), "FROM")
                              ? nextSignificant(tokens, first)
                              : first);
        return StatementKind::Delete;
    }
    if (w == QLatin1String("BEGIN")) {
        const qsizetype i = nextSignificant(tokens, first);
        // BEGIN IMMEDIATE and BEGIN EXCLUSIVE are told apart from a plain BEGIN here, though
        // translateStatement sends BEGIN for both.
        return isWord(tokens, i, "IMMEDIATE") || isWord(tokens, i, "EXCLUSIVE") ? StatementKind::BeginImmediate
                                                                                : StatementKind::Begin;
    }
    if (w == QLatin1String("COMMIT") || w == QLatin1String("END"))
        return StatementKind::Commit;
    if (w == QLatin1String("ROLLBACK")) {
        // A TO anywhere after ROLLBACK makes it a rollback to a savepoint, whatever words stand
        // between.
        for (qsizetype i = nextSignificant(tokens, first); i >= 0; i = nextSignificant(tokens, i))
            if (isWord(tokens, i, "TO"))
                return StatementKind::RollbackTo;
        return StatementKind::Rollback;
    }
    if (w == QLatin1String("SAVEPOINT"))
        return StatementKind::Savepoint;
    if (w == QLatin1String("RELEASE"))
        return StatementKind::Release;
    // writes() counts these structure statements with the data writes.
    if (w == QLatin1String("CREATE") || w == QLatin1String("DROP") || w == QLatin1String("ALTER"))
        return StatementKind::Definition;
    return StatementKind::Other;
}

// The server's spelling of the tokens from..to (exclusive), with the statement's parameters
// numbered into names and spellings noted.
class Writer {
public:
    // Writes into the given Translation, so parameter names, spellings and clock calls collect
    // there across calls.
    explicit Writer(Translation& t) : m_t(t) {}

    QString write(const QList<Token>& tokens, qsizetype from, qsizetype to)
    {
        QString out;
        int depth = 0;
        // One pass over the tokens, keeping the parenthesis depth, the open ORDER BYs and the open
        // sub-selects; a Word token may consume several tokens, so word() returns the index to go
        // on from.
        for (qsizetype i = from; i < to; ++i) {
            const Token& t = tokens.at(i);
            // Checked before token i is written, so a Null placement lands after the term and
            // before the comma, parenthesis or clause that ends it; and before depth changes, so
            // the ")" closing a parenthesised ORDER BY is compared at that ORDER BY's own depth.
            // Example: "ORDER BY b DESC, c" becomes "ORDER BY b DESC NULLS LAST, c NULLS FIRST",
            // the second placed by the loop after the tokens.
            if (!m_orders.isEmpty() && m_orders.last().depth == depth && endsOrderTerm(tokens, i)) {
                placeNulls(tokens, i, out);
                // A comma starts the next term of the same ORDER BY; anything else ends it.
                if (!isPunct(tokens, i, ","))
                    m_orders.removeLast();
            }
            bool subSelectEnds = false;
            // Every parenthesis counts toward depth; a sub-select's depth is pushed so that its
            // own closing parenthesis can be told from the others.
            if (isPunct(tokens, i, "(")) {
                ++depth;
                if (startsSubSelect(tokens, i))
                    m_subSelects.append(depth);
            } else if (isPunct(tokens, i, ")")) {
                // A ")" at a pushed depth closes a sub-select read as a table; the alias test
                // after the switch looks at what follows it.
                subSelectEnds = !m_subSelects.isEmpty() && m_subSelects.last() == depth;
                if (subSelectEnds)
                    m_subSelects.removeLast();
                --depth;
            }
            switch (t.type) {
            case Token::Space:
            case Token::Comment:
            case Token::String:
            case Token::Number:
                out += t.text;
                break;
            case Token::Param:
                // Each parameter becomes $n with n from parameter(); clock markers are numbered
                // after these once the count is known.
                out += QLatin1Char('$') + QString::number(parameter(t));
                break;
            case Token::Name:
                // Noted before writing: a name after AS replaces the spelling kept for its
                // lowercase form.
                note(t.name, isWord(tokens, previousSignificant(tokens, i), "AS"));
                out += serverName(t.name);
                break;
            case Token::Punct:
                // "==" compares as "=" on the server.
                out += t.text == QLatin1String("==") ? QStringLiteral("=") : t.text;
                break;
            case Token::Word:
                // word() may consume tokens past i and returns the last one it used, so the loop
                // resumes after it.
                i = word(tokens, i, to, out);
                break;
            }
            // After ORDER BY: its first term starts at the next token, at the current depth; an
            // ORDER BY inside a sub-select stacks above the outer one.
            if (isWord(tokens, i, "BY") && isWord(tokens, previousSignificant(tokens, i), "ORDER"))
                m_orders.append({depth, i + 1});
            // A sub-select read as a table has a name on the server, whether or not it is used.
            if (subSelectEnds && !named(tokens, nextSignificant(tokens, i)))
                out += QStringLiteral(" AS vlbrk_sub%1").arg(++m_subSelectNames);
        }
        // Terms still open when the tokens run out, such as a statement ending in its ORDER BY,
        // get their placement at the end of the text.
        while (!m_orders.isEmpty()) {
            placeNulls(tokens, to, out);
            m_orders.removeLast();
        }
        return out;
    }

private:
    // An ORDER BY being written: its parenthesis depth and the first token of its current term.
    struct Order {
        // Compared with the writer's depth, so that only tokens at this ORDER BY's level end its
        // terms.
        int depth;
        qsizetype termStart;
    };

    // The token at i ends the current term of the ORDER BY at its depth.
    static bool endsOrderTerm(const QList<Token>& tokens, qsizetype i)
    {
        // A comma inside a call such as coalesce(a, b) is at a deeper depth, so it never reaches
        // this test for the outer ORDER BY.
        if (isPunct(tokens, i, ",") || isPunct(tokens, i, ")") || isPunct(tokens, i, ";"))
            return true;
        for (const char* w : {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "EXCEPT", "INTERSECT", "WINDOW", "RETURNING"})
            if (isWord(tokens, i, w))
                return true;
        return false;
    }

    // The file's engine orders Nulls first in an ascending order and last in a descending one;
    // the server the other way round: the ORDER BY term that ends at `end` says where they go,
    // unless it says so itself or is a table's key (the table's name and "ID": never Null, and
    // ordered by the key's own index as written).
    void placeNulls(const QList<Token>& tokens, qsizetype end, QString& out)
    {
        // termStart moves past end whatever is decided, so after a comma the next term starts
        // behind it.
        Order& order = m_orders.last();
        QList<qsizetype> term;
        // The term's significant tokens, e.g. b and DESC for "b DESC".
        for (qsizetype j = order.termStart; j < end; ++j)
            if (significant(tokens.at(j)))
                term << j;
        order.termStart = end + 1;
        if (term.isEmpty())
            return;
        bool descending = false;
        // A trailing ASC or DESC sets the direction and is dropped, so isKey sees the column as
        // the term's last token.
        if (isWord(tokens, term.last(), "DESC") || isWord(tokens, term.last(), "ASC")) {
            descending = isWord(tokens, term.last(), "DESC");
            term.removeLast();
        }
        // A term that already says NULLS FIRST or NULLS LAST keeps what it says.
        for (qsizetype j : term)
            if (isWord(tokens, j, "NULLS"))
                return;
        if (isKey(tokens, term))
            return;
        // The placement goes before any spaces already written: "b DESC " with "," still to come
        // becomes "b DESC NULLS LAST ".
        qsizetype at = out.size();
        while (at > 0 && out.at(at - 1).isSpace())
            --at;
        out.insert(at, descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }

    // A name token's name or a word's text as written; empty for anything else, which never
    // matches a table.
    static QString nameOf(const Token& t) { return t.type == Token::Name ? t.name : t.type == Token::Word ? t.text : QString(); }

    // "Dvc.DvcID", or "DvcID" in a statement that names Dvc.
    static bool isKey(const QList<Token>& tokens, const QList<qsizetype>& term)
    {
        // Example: "DvcID" gives the table Dvc; "Dvc.DvcID" is a key when the part before the dot
        // is Dvc, and a lone "DvcID" when any token of the whole statement names Dvc. "ID" alone,
        // shorter than three letters, is never a key, nor is a term of any other length.
        const QString column = nameOf(tokens.at(term.last()));
        if (column.size() < 3 || !column.endsWith(QLatin1String("ID"), Qt::CaseInsensitive))
            return false;
        const QString table = column.chopped(2);
        if (term.size() == 3 && isPunct(tokens, term.at(1), "."))
            return nameOf(tokens.at(term.first())).compare(table, Qt::CaseInsensitive) == 0;
        if (term.size() != 1)
            return false;
        for (const Token& t : tokens)
            if (nameOf(t).compare(table, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The ORDER BYs open at the current point, innermost last.
    QList<Order> m_orders;

    // "FROM (SELECT ...": a sub-select read as a table.
    static bool startsSubSelect(const QList<Token>& tokens, qsizetype open)
    {
        // Only a parenthesis after FROM or JOIN that opens with SELECT, WITH or VALUES counts, not
        // a sub-select in a WHERE or a select list.
        const qsizetype before = previousSignificant(tokens, open);
        const qsizetype first = nextSignificant(tokens, open);
        return (isWord(tokens, before, "FROM") || isWord(tokens, before, "JOIN")) &&
               (isWord(tokens, first, "SELECT") || isWord(tokens, first, "WITH") || isWord(tokens, first, "VALUES"));
    }

    // The token at i names what stands before it (AS, or a name that is no word of the clauses).
    static bool named(const QList<Token>& tokens, qsizetype i)
    {
        // Out of range, as -1 past the last token, counts as unnamed; a name token, or any word
        // outside the clause words below, is taken as an alias.
        if (i < 0 || i >= tokens.size())
            return false;
        if (tokens.at(i).type == Token::Name)
            return true;
        if (tokens.at(i).type != Token::Word)
            return false;
        static const QSet<QString> clauses{
            QStringLiteral("WHERE"),     QStringLiteral("ORDER"),  QStringLiteral("GROUP"),    QStringLiteral("HAVING"),
            QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"), QStringLiteral("UNION"),    QStringLiteral("EXCEPT"),
            QStringLiteral("INTERSECT"), QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),    QStringLiteral("INNER"),
            QStringLiteral("OUTER"),     QStringLiteral("FULL"),   QStringLiteral("CROSS"),    QStringLiteral("JOIN"),
            QStringLiteral("NATURAL"),   QStringLiteral("ON"),     QStringLiteral("USING"),    QStringLiteral("WINDOW"),
            QStringLiteral("FOR"),       QStringLiteral("FETCH"),  QStringLiteral("RETURNING")};
        return !clauses.contains(tokens.at(i).text.toUpper());
    }

    // "CAST(" at open: the program's function that casts to the number type it names, its "AS"
    // noted to be left out; empty for another type.
    QString numberCast(const QList<Token>& tokens, qsizetype open, qsizetype to)
    {
        // Scans from the "(" to its matching ")" and looks at the two tokens before it. Example:
        // "CAST(x AS INTEGER)" is written "cast_integer(x )": word() writes the function for CAST,
        // the "(" and x follow as usual, and the noted AS is skipped together with the tokens up
        // to INTEGER.
        int depth = 0;
        // j < to keeps the scan inside the range being written; an unclosed parenthesis gives an
        // empty result, and CAST is then written as it stands.
        for (qsizetype j = open; j >= 0 && j < to; ++j) {
            if (isPunct(tokens, j, "("))
                ++depth;
            else if (isPunct(tokens, j, ")") && --depth == 0) {
                const qsizetype type = previousSignificant(tokens, j);
                const qsizetype as = previousSignificant(tokens, type);
                if (!isWord(tokens, as, "AS") || tokens.at(type).type != Token::Word)
                    return {};
                const QString name = tokens.at(type).text.toUpper();
                const char* function = name == QLatin1String("INTEGER") || name == QLatin1String("INT") ? "cast_integer"
                                       : name == QLatin1String("REAL")                                  ? "cast_real"
                                                                                                        : nullptr;
                if (!function)
                    return {};
                // The AS index is in the whole token list, so word() recognises it when the loop
                // reaches it.
                m_skippedCasts.insert(as);
                return QLatin1String(function);
            }
        }
        return {};
    }
    QSet<qsizetype> m_skippedCasts;  // the "AS" of casts written as functions

    QList<int> m_subSelects;  // depths inside the sub-selects being written
    // Counts the added sub-select aliases over the whole write, so each gets its own number.
    int m_subSelectNames = 0;
    // Returns a parameter's 1-based number and grows parameterNames to cover it. A bare "?" takes
    // the next number, "?N" takes N with unnamed entries padded up to it, and a named parameter
    // reuses the number of its first use. Example: "?", a parameter named a, "?5", then a again
    // give $1, $2, $5, $2, leaving five names with only the second filled.
    int parameter(const Token& t)
    {
        QStringList& names = m_t.parameterNames;
        if (t.name.isEmpty()) {
            if (t.text.size() > 1) {  // ?N
                const int n = t.text.mid(1).toInt();
                while (names.size() < n)
                    names << QString();
                return n;
            }
            names << QString();
            return int(names.size());
        }
        const qsizetype at = names.indexOf(t.name);
        if (at >= 0)
            return int(at) + 1;
        names << t.name;
        return int(names.size());
    }

    // Keeps one spelling per lowercased name: the first one seen, unless a later one follows AS.
    void note(const QString& name, bool alias)
    {
        const QString lower = name.toLower();
        if (alias || !m_t.spelled.contains(lower))
            m_t.spelled.insert(lower, name);
    }

    // Writes the word at i (and what it stands for); returns the last token used.
    qsizetype word(const QList<Token>& tokens, qsizetype i, qsizetype to, QString& out)
    {
        // Each branch writes the server's form of the construct that begins at i (or, for AS types
        // and NOCASE, that i completes) and returns the last token it used; tokens it consumes are
        // never seen by the loop's depth and ORDER BY checks.
        const Token& t = tokens.at(i);
        const QString upper = t.text.toUpper();
        const qsizetype next = nextSignificant(tokens, i);
        const qsizetype previous = previousSignificant(tokens, i);
        // "a IS b", with b no test word such as NULL or TRUE, compares two values with Nulls
        // equal: it becomes "a IS NOT DISTINCT FROM b", and "a IS NOT b" becomes "a IS DISTINCT
        // FROM b" with the NOT consumed.
        if (upper == QLatin1String("IS") && next >= 0 && next < to) {
            qsizetype what = next;
            const bool negated = isWord(tokens, what, "NOT");
            if (negated)
                what = nextSignificant(tokens, what);
            static const QStringList tests{QStringLiteral("NULL"),     QStringLiteral("TRUE"),       QStringLiteral("FALSE"),
                                           QStringLiteral("UNKNOWN"),  QStringLiteral("DISTINCT"),   QStringLiteral("OF"),
                                           QStringLiteral("DOCUMENT"), QStringLiteral("NORMALIZED"), QStringLiteral("JSON")};
            if (what >= 0 && !(tokens.at(what).type == Token::Word && tests.contains(tokens.at(what).text.toUpper()))) {
                out += negated ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT DISTINCT FROM");
                return negated ? next : i;
            }
        }
        // LIMIT with a negative number becomes LIMIT ALL, the "-" and the number consumed; "LIMIT
        // -0" is left as it is.
        if (upper == QLatin1String("LIMIT") && isPunct(tokens, next, "-")) {
            const qsizetype number = nextSignificant(tokens, next);
            if (number >= 0 && tokens.at(number).type == Token::Number && tokens.at(number).text.toDouble() > 0) {
                out += QStringLiteral("LIMIT ALL");
                return number;
            }
        }
        // CAST(x AS INTEGER) and CAST(x AS REAL) read a number as the file's engine does (the
        // leading number of a text, 0 when there is none; a fraction cut toward zero): the
        // program's functions, "AS type" left out.
        if (upper == QLatin1String("CAST") && isPunct(tokens, next, "(")) {
            const QString function = numberCast(tokens, next, to);
            if (!function.isEmpty()) {
                out += function;
                return i;
            }
        }
        // The AS of a cast written as a function: skipped, with everything up to the type word
        // after it.
        if (m_skippedCasts.contains(i))
            return nextSignificant(tokens, i);
        // A cast to one of these type names, as in "AS BLOB)", names the server's type; only when
        // a ")" follows the type word, so an alias such as "AS Int," in a select list is
        // untouched.
        if (upper == QLatin1String("AS") && next >= 0 && tokens.at(next).type == Token::Word) {
            static const QHash<QString, QString> types{{QStringLiteral("INTEGER"), QStringLiteral("bigint")},
                                                       {QStringLiteral("INT"), QStringLiteral("bigint")},
                                                       {QStringLiteral("REAL"), QStringLiteral("double precision")},
                                                       {QStringLiteral("BLOB"), QStringLiteral("bytea")},
                                                       {QStringLiteral("DATETIME"), QStringLiteral("timestamp(0)")},
                                                       {QStringLiteral("CURRENCY"), QStringLiteral("numeric(19,4)")}};
            const auto it = types.constFind(tokens.at(next).text.toUpper());
            if (it != types.constEnd() && isPunct(tokens, nextSignificant(tokens, next), ")")) {
                out += t.text + QLatin1Char(' ') + it.value();
                return next;
            }
        }
        // NOW() and DATE() are read from the program's clock, sent as values after the statement's
        // parameters. Each call gets a marker numbered by its place in clock, replaced with $n
        // once the parameter count is known: with two parameters, the first clock call becomes $3.
        // The returned index is the ")".
        if ((upper == QLatin1String("NOW") || upper == QLatin1String("DATE")) && isPunct(tokens, next, "(") &&
            isPunct(tokens, nextSignificant(tokens, next), ")")) {
            m_t.clock.append(upper == QLatin1String("NOW") ? 'N' : 'D');
            out += QStringLiteral("\x01%1\x01").arg(m_t.clock.size());
            return nextSignificant(tokens, next);
        }
        // X'0102': a blob of those bytes.
        if (upper == QLatin1String("X") && i + 1 < to && tokens.at(i + 1).type == Token::String) {
            // The text between the quotes goes into the server's hex form of a bytea literal.
            out += QStringLiteral("'\\x%1'::bytea").arg(tokens.at(i + 1).text.mid(1).chopped(1));
            return i + 1;
        }
        // COLLATE NOCASE becomes the collation named unocase.
        if (upper == QLatin1String("NOCASE") && isWord(tokens, previous, "COLLATE")) {
            out += QStringLiteral("unocase");
            return i;
        }
        // Int() of the Jet functions: a type's name to the server.
        if (upper == QLatin1String("INT") && isPunct(tokens, next, "(")) {
            // Quoted, so that the server reads the call as a function's name and not as its
            // integer type.
            out += QStringLiteral("\"int\"");
            return i;
        }
        const bool alias = isWord(tokens, previous, "AS");
        const QString lower = t.text.toLower();
        // A name spelled like a reserved word: an alias, or a table named before its column.
        if (reservedWords().contains(lower) && (alias || isPunct(tokens, next, ".") || isPunct(tokens, previous, "."))) {
            // Written quoted in lowercase, so the server does not read it as the reserved word;
            // its spelling is noted as for any name.
            note(t.text, alias);
            out += quotedName(lower);
            return i;
        }
        // A reserved word used as such is not noted as a spelling; any other word, such as an
        // unquoted column name, is.
        if (!reservedWords().contains(lower))
            note(t.text, alias);
        // Written as it stands: the server folds an unquoted word to lowercase, which matches the
        // lowercased names serverName gives.
        out += t.text;
        return i;
    }

    // The Translation being filled; it must outlive the Writer.
    Translation& m_t;
};

}  // namespace

// Reads a column's comment as createTable writes it: the name, with NotNullMark appended when the
// description declared the key NOT NULL. declaredNotNull may be null when only the name is wanted.
QString commentedName(const QString& comment, bool* declaredNotNull)
{
    const bool marked = comment.endsWith(QLatin1String(NotNullMark));
    if (declaredNotNull)
        *declaredNotNull = marked;
    return marked ? comment.chopped(int(qstrlen(NotNullMark))) : comment;
}

// Example: "DvcID" becomes dvcid; a lowercased name that plainName refuses is quoted by
// quotedName.
QString serverName(const QString& name)
{
    const QString lower = name.toLower();
    return plainName(lower) ? lower : quotedName(lower);
}

// Inserts, updates, deletes and structure statements change the database; every other kind,
// transaction control included, does not.
bool writes(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
    case StatementKind::Definition:
        return true;
    default:
        return false;
    }
}

Translation translateStatement(const QString& sql)
{
    Translation t;
    const QList<Token> tokens = tokenize(sql);
    qsizetype first = nextSignificant(tokens, -1);
    t.kind = kindOf(tokens, first, t.table);
    // Transaction statements are replaced whole: BEGIN IMMEDIATE and BEGIN EXCLUSIVE become a
    // plain BEGIN, END becomes COMMIT. ROLLBACK TO, SAVEPOINT and RELEASE go through the Writer
    // like any statement.
    switch (t.kind) {
    case StatementKind::Begin:
    case StatementKind::BeginImmediate:
        t.text = QStringLiteral("BEGIN");
        return t;
    case StatementKind::Commit:
        t.text = QStringLiteral("COMMIT");
        return t;
    case StatementKind::Rollback:
        t.text = QStringLiteral("ROLLBACK");
        return t;
    default:
        break;
    }
    qsizetype end = tokens.size();
    // A last ";" is no part of the statement.
    const qsizetype last = previousSignificant(tokens, end);
    // previousSignificant from the end skips trailing spaces and comments to find the ";".
    if (isPunct(tokens, last, ";"))
        end = last;
    // A fresh Writer per statement, so its ORDER BY, cast and sub-select state start empty, while
    // parameters and clock calls collect in t.
    t.text = Writer(t).write(tokens, 0, end).trimmed();
    // Clock marker k becomes the parameter numbered after all the statement's own parameters.
    for (qsizetype j = 0; j < t.clock.size(); ++j)
        t.text.replace(QStringLiteral("\x01%1\x01").arg(j + 1), QStringLiteral("$%1").arg(t.parameterNames.size() + j + 1));
    return t;
}

// ---------------------------------------------------------------- the structure

namespace {

// A statement as its significant tokens, addressed by position k in at; word(), name() and punct()
// give empty or false past the end, so the structure code can look ahead by fixed offsets.
struct Parsed {
    QList<Token> tokens;
    QList<qsizetype> at;  // significant tokens, in order
    QString word(qsizetype k) const
    {
        // Uppercased so comparisons ignore how it was written; empty for a name, number or
        // punctuation.
        return k < at.size() && tokens.at(at.at(k)).type == Token::Word ? tokens.at(at.at(k)).text.toUpper() : QString();
    }
    QString name(qsizetype k) const { return k < at.size() ? tokenName(tokens.at(at.at(k))) : QString(); }
    bool punct(qsizetype k, const char* p) const { return k < at.size() && isPunct(tokens, at.at(k), p); }
    // The significant index of the parenthesis that closes the one at k.
    qsizetype closing(qsizetype k) const
    {
        // -1 when the parenthesis is never closed.
        int depth = 0;
        for (qsizetype j = k; j < at.size(); ++j) {
            if (punct(j, "("))
                ++depth;
            else if (punct(j, ")") && --depth == 0)
                return j;
        }
        return -1;
    }
    // The items between the parenthesis at open and the one that closes it, split at the commas
    // outside inner parentheses: each its first and last significant index.
    QList<QPair<qsizetype, qsizetype>> items(qsizetype open) const
    {
        // Example: "(a INTEGER, CHECK (a > 0))" gives two items, "a INTEGER" and "CHECK (a > 0)";
        // the comma inside the inner parentheses does not split. An unclosed parenthesis gives no
        // items.
        QList<QPair<qsizetype, qsizetype>> found;
        const qsizetype close = closing(open);
        qsizetype from = open + 1;
        int depth = 0;
        for (qsizetype j = open + 1; j <= close; ++j) {
            if (punct(j, "("))
                ++depth;
            else if (punct(j, ")") && j != close)
                --depth;
            if (j == close || (depth == 0 && punct(j, ","))) {
                found.append({from, j - 1});
                from = j + 1;
            }
        }
        return found;
    }
    // The text of the significant tokens k..m (inclusive), as written.
    QString text(qsizetype k, qsizetype m) const
    {
        // Spaces and comments between the first and last significant token are kept; an m past the
        // end is cut to the last token.
        if (k > m || k >= at.size())
            return QString();
        QString out;
        for (qsizetype i = at.at(k); i <= at.at(qMin(m, at.size() - 1)); ++i)
            out += tokens.at(i).text;
        return out;
    }
};

// Drops one trailing ";", so the last significant token is the statement's own; createTrigger
// needs its END there.
Parsed parse(const QString& sql)
{
    Parsed p;
    p.tokens = tokenize(sql);
    for (qsizetype i = 0; i < p.tokens.size(); ++i)
        if (significant(p.tokens.at(i)))
            p.at << i;
    if (!p.at.isEmpty() && p.punct(p.at.size() - 1, ";"))
        p.at.removeLast();
    return p;
}

[[noreturn]] void unknownForm(const QString& sql)
{
    // The message holds at most the first 200 characters of the text; the error's code is 1.
    throw EDatabaseError(QStringLiteral("The server does not know this form of the structure: %1").arg(sql.left(200)), 1);
}

// Translates a fragment of a structure statement with the Writer into a throwaway Translation, so
// any parameters, spellings and clock calls it notes are dropped.
QString expression(const QString& sql)
{
    Translation t;
    return Writer(t).write(tokenize(sql), 0, tokenize(sql).size()).trimmed();
}

// A column's declared type and constraints in the server's words.
QString columnDefinition(const QString& table, DescribedColumn& column, const Parsed& p, qsizetype k, qsizetype m,
                         DescribedTable& described)
{
    // The type: words up to the first constraint, with its size.
    static const QStringList constraintWords{
        QStringLiteral("PRIMARY"),    QStringLiteral("NOT"),          QStringLiteral("NULL"),       QStringLiteral("DEFAULT"),
        QStringLiteral("UNIQUE"),     QStringLiteral("CHECK"),        QStringLiteral("REFERENCES"), QStringLiteral("COLLATE"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("AUTOINCREMENT")};
    // typeWords takes the uppercased words before the first constraint word or non-word; size
    // takes the text in parentheses after them. Example: "VARCHAR(50) NOT NULL" gives VARCHAR and
    // 50, hence "varchar(50) NOT NULL"; "INTEGER PRIMARY KEY AUTOINCREMENT" gives "bigint
    // GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY".
    QStringList typeWords;
    QString size;
    while (k <= m && !p.word(k).isEmpty() && !constraintWords.contains(p.word(k))) {
        typeWords << p.word(k);
        ++k;
    }
    // A size may hold a comma: "NUMERIC(10,2)" gives 10,2 and numeric(10,2).
    if (k <= m && p.punct(k, "(")) {
        const qsizetype close = p.closing(k);
        size = p.text(k + 1, close - 1).trimmed();
        k = close + 1;
    }
    const QString type = typeWords.join(QLatin1Char(' '));
    column.type = p.text(0, 0);  // filled below
    bool primary = false;
    // PRIMARY anywhere among the constraints makes the column a candidate for the table's key.
    for (qsizetype j = k; j <= m; ++j)
        if (p.word(j) == QLatin1String("PRIMARY"))
            primary = true;
    QString serverType;
    // The first match decides: any type containing INT is bigint, a column with no type is text,
    // and an unrecognised type stops the statement through unknownForm.
    if (type.contains(QLatin1String("INT")))
        serverType = QStringLiteral("bigint");
    else if (type == QLatin1String("REAL") || type.startsWith(QLatin1String("DOUBLE")) || type == QLatin1String("FLOAT"))
        serverType = QStringLiteral("double precision");
    else if (type == QLatin1String("TEXT") || type.contains(QLatin1String("CHAR")) || type == QLatin1String("MEMO") ||
             type.isEmpty()) {
        // column.text marks the column for the folded-text index createIndex adds.
        serverType = size.isEmpty() ? QStringLiteral("text") : QStringLiteral("varchar(%1)").arg(size);
        column.text = true;
    } else if (type == QLatin1String("BLOB") || type == QLatin1String("LONGBINARY"))
        serverType = QStringLiteral("bytea");
    else if (type == QLatin1String("DATETIME") || type == QLatin1String("DATE") || type == QLatin1String("TIMESTAMP"))
        serverType = QStringLiteral("datetime");
    else if (type == QLatin1String("CURRENCY") || type == QLatin1String("MONEY"))
        serverType = QStringLiteral("currency");
    else if (type == QLatin1String("YESNO") || type.startsWith(QLatin1String("BOOL")))
        serverType = QStringLiteral("yesno");
    else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL"))
        serverType = size.isEmpty() ? QStringLiteral("numeric") : QStringLiteral("numeric(%1)").arg(size);
    else
        unknownForm(type);
    // An INTEGER PRIMARY KEY takes the next key when the row names none, with AUTOINCREMENT or
    // without, as on the file (where it is the row's own number): from the server's sequence, or
    // from the default the description gives it (which the file never uses for such a key).
    bool keyDefault = false;
    for (qsizetype j = k; j <= m; ++j)
        if (p.word(j) == QLatin1String("DEFAULT"))
            keyDefault = true;
    // Only a bigint key is numbered by the server, and one with a DEFAULT keeps its default
    // instead of an identity. A later key column in the same description replaces an earlier one.
    if (primary && serverType == QLatin1String("bigint")) {
        described.key = column.name;
        described.autoKey = !keyDefault;
    }
    QString out = serverName(column.name) + QLatin1Char(' ') + serverType;
    // Compared with this column's name because autoKey stays set from whichever column became the
    // key.
    if (described.autoKey && described.key == column.name)
        out += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    // The constraints as written, in the server's names.
    QString rest;
    // The constraints keep their order, joined by single spaces, with AUTOINCREMENT left out, and
    // are translated as one expression.
    for (qsizetype j = k; j <= m; ++j) {
        if (p.word(j) == QLatin1String("AUTOINCREMENT"))
            continue;
        rest += QLatin1Char(' ') + p.text(j, j);
    }
    // With no constraints nothing is added, so the definition ends with its type.
    out += expression(rest).isEmpty() ? QString() : QLatin1Char(' ') + expression(rest);
    Q_UNUSED(table);
    return out;
}

// k points after TABLE. Returns, in order, the CREATE TABLE, a comment on the table and one on
// each column keeping the description's spelling, the function and trigger that report rows, and
// the trigger that moves the data mark; the DescribedTable goes into tables under its lowercased
// name.
QStringList createTable(const Parsed& p, qsizetype k, DescribedTables& tables)
{
    // CREATE TABLE [IF NOT EXISTS] name ( ... )
    bool ifNotExists = false;
    // IF NOT EXISTS: three words.
    if (p.word(k) == QLatin1String("IF")) {
        ifNotExists = true;
        k += 3;
    }
    DescribedTable described;
    described.name = p.name(k);
    const QString table = serverName(described.name);
    const qsizetype open = k + 1;
    // The "(" must follow the name directly; a name of more than one token stops with unknownForm.
    if (!p.punct(open, "("))
        unknownForm(p.text(0, p.at.size() - 1));
    QStringList definitions;
    QStringList notNull;  // columns the description declares NOT NULL
    for (const auto& [from, last] : p.items(open)) {
        static const QStringList tableConstraints{QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                                  QStringLiteral("FOREIGN"), QStringLiteral("CONSTRAINT")};
        // A table constraint is translated whole as an expression.
        if (tableConstraints.contains(p.word(from))) {
            definitions << expression(p.text(from, last));
        } else {
            DescribedColumn column;
            column.name = p.name(from);
            column.type = p.text(from + 1, last).trimmed();
            // NOT NULL is found in the declaration as written, before columnDefinition reads it.
            if (column.type.toUpper().contains(QLatin1String("NOT NULL")))
                notNull << column.name;
            definitions << columnDefinition(table, column, p, from + 1, last, described);
            described.columns << column;
        }
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1%2 (\n  %3\n)")
               .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), table, definitions.join(QStringLiteral(",\n  ")));
    // The names as the description spells them, for the names of result columns.
    out << QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(table, sqlString(described.name));
    // A key the server numbers is NOT NULL there whatever the description says: the comment
    // tells when the description declared it so (as the file reports it).
    for (const DescribedColumn& c : described.columns) {
        // Only the key carries the mark; another column's NOT NULL stays among its constraints on
        // the server.
        const bool declaredNotNull = c.name == described.key && notNull.contains(c.name);
        out << QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                   .arg(table, serverName(c.name), sqlString(declaredNotNull ? c.name + QLatin1String(NotNullMark) : c.name));
    }
    // Every row written is told to the session that wrote it, after its commit; a key given by
    // the statement moves the table's key counter past it, as the file's AUTOINCREMENT does.
    const QString function = serverName(QStringLiteral("vlbrk_rows_") + described.name);
    // With no key the notification carries 0 in its place.
    const QString key = described.key.isEmpty() ? QString() : serverName(described.key);
    // pg_backend_pid() is that of the session running the statement, so the channel differs from
    // one session to another.
    const QString channel = QStringLiteral("'vlbrk_rows_' || pg_backend_pid()");
    // The payload is the table's name as described, the row's key and a mark, + for an insert, =
    // for an update, - for a delete, as in "Dvc 12 +"; NEW is read for inserts and updates, OLD
    // for deletes.
    auto notify = [&](const char* row, const char* op) {
        return QStringLiteral("PERFORM pg_notify(%1, %2 || ' ' || %3 || ' %4');")
            .arg(channel, sqlString(described.name),
                 key.isEmpty() ? QStringLiteral("'0'") : QStringLiteral("%1.%2").arg(QLatin1String(row), key), QLatin1String(op));
    };
    QString counter;
    // Example: with the sequence last at 5, an insert naming key 10 sets it to 10, so the next
    // generated key is 11; a key of 3 leaves it alone. A sequence never used reads as 0 through
    // coalesce.
    if (described.autoKey)
        counter = QStringLiteral("IF NEW.%1 >= coalesce(pg_sequence_last_value(pg_get_serial_sequence(%2, %3)), 0) THEN "
                                 "PERFORM setval(pg_get_serial_sequence(%2, %3), NEW.%1); END IF; ")
                      .arg(key, sqlString(table), sqlString(key));
    // The function returns NULL: it runs after the row is written, where a row trigger's result is
    // not used.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $vlbrk$ BEGIN "
                          "IF TG_OP = 'INSERT' THEN %2%3 ELSIF TG_OP = 'UPDATE' THEN %4 ELSE %5 END IF; RETURN NULL; END "
                          "$vlbrk$")
               .arg(function, counter, notify("NEW", "+"), notify("NEW", "="), notify("OLD", "-"));
    // PostgreSQL fires a table's triggers of one kind in name order, so the zz_ names run after
    // most others.
    out << QStringLiteral("CREATE OR REPLACE TRIGGER zz_vlbrk_rows AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION %2()")
               .arg(table, function);
    // Every statement that writes it moves the database's data mark.
    out << QStringLiteral("CREATE OR REPLACE TRIGGER zz_vlbrk_mark AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                          "FOR EACH STATEMENT EXECUTE FUNCTION vlbrk.move_data_mark()")
               .arg(table);
    // A table described again under the same name replaces its earlier description.
    tables.insert(described.name.toLower(), described);
    return out;
}

// k points after INDEX; the name, ON, the table and "(" must stand at fixed offsets, or the
// statement stops with unknownForm.
QStringList createIndex(const Parsed& p, qsizetype k, bool unique, const DescribedTables& tables)
{
    // CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON table ( columns )
    QString ifNotExists;
    if (p.word(k) == QLatin1String("IF")) {
        ifNotExists = QStringLiteral("IF NOT EXISTS ");
        k += 3;
    }
    const QString name = p.name(k);
    if (p.word(k + 1) != QLatin1String("ON") || !p.punct(k + 3, "("))
        unknownForm(p.text(0, p.at.size() - 1));
    const QString table = p.name(k + 2);
    const qsizetype close = p.closing(k + 3);
    // Each column keeps its Nulls where the file's engine orders them (ORDER BY says so on the
    // server too), so that an order by the column reads the index either way.
    QStringList parts;
    for (const auto& [from, last] : p.items(k + 3))
        parts << expression(p.text(from, last)) +
                     (p.word(last) == QLatin1String("DESC") ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    // Example: "(a, b DESC)" becomes "a NULLS FIRST, b DESC NULLS LAST".
    const QString columns = parts.join(QStringLiteral(", "));
    // A partial index keeps its condition.
    qsizetype last = p.at.size() - 1;
    // parse already dropped one ";"; any others before the end are dropped here.
    while (last > close && p.punct(last, ";"))
        --last;
    // The condition starts after WHERE and runs to the end.
    const QString where =
        p.word(close + 1) == QLatin1String("WHERE") ? QStringLiteral(" WHERE ") + expression(p.text(close + 2, last)) : QString();
    QStringList out;
    out << QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)%6")
               .arg(unique ? QStringLiteral("UNIQUE ") : QString(), ifNotExists, serverName(name), serverName(table), columns,
                    where);
    // A text column is also found through its folded text, as "=" compares it.
    if (!unique && close == k + 5) {
        // close == k + 5 means one token between the parentheses: a single column, without DESC.
        // Only a table in tables is checked, and only its text columns. Example: index ix on
        // Dvc(Name) also gives ix_f on unofold(name) in the "C" collation.
        const auto it = tables.constFind(table.toLower());
        const QString column = p.name(k + 4);
        if (it != tables.constEnd())
            for (const DescribedColumn& c : it->columns)
                if (c.text && c.name.compare(column, Qt::CaseInsensitive) == 0)
                    out << QStringLiteral("CREATE INDEX %1%2 ON %3 ((unofold(%4)) COLLATE \"C\")")
                               .arg(ifNotExists, serverName(name + QStringLiteral("_f")), serverName(table), serverName(column));
    }
    return out;
}

// The statements of a trigger's body, each in the server's words (plpgsql).
QString triggerBody(const Parsed& p, qsizetype from, qsizetype to)
{
    // Splits the tokens from..to at semicolons outside parentheses, the last piece needing none,
    // and translates each piece on its own.
    QStringList statements;
    qsizetype start = from;
    int depth = 0;
    for (qsizetype j = from; j <= to; ++j) {
        if (p.punct(j, "("))
            ++depth;
        else if (p.punct(j, ")"))
            --depth;
        if ((depth == 0 && p.punct(j, ";")) || j == to) {
            const qsizetype last = p.punct(j, ";") ? j - 1 : j;
            if (last >= start) {
                // SELECT RAISE(ABORT, 'message'): the statement fails with the message.
                if (p.word(start) == QLatin1String("SELECT") && p.word(start + 1) == QLatin1String("RAISE")) {
                    // Offsets from SELECT: RAISE at +1, "(" at +2, the kind at +3, the comma at
                    // +4, and the message from +5 to just before the matching ")".
                    const QString kind = p.word(start + 3);
                    // IGNORE returns NULL, which in a BEFORE row trigger skips the row's
                    // operation; any other kind raises an exception whose message is passed as a
                    // '%' argument, so a % in it is not read as a placeholder.
                    if (kind == QLatin1String("IGNORE"))
                        statements << QStringLiteral("RETURN NULL;");
                    else
                        statements << QStringLiteral("RAISE EXCEPTION '%' , %1 USING ERRCODE = 'integrity_constraint_violation';")
                                          .arg(p.text(start + 5, p.closing(start + 2) - 1).trimmed());
                } else {
                    statements << translateStatement(p.text(start, last)).text + QLatin1Char(';');
                }
            }
            // The next statement starts after the ";" or past the end.
            start = j + 1;
        }
    }
    return statements.join(QLatin1Char(' '));
}

// k points after TRIGGER. The function is named vlbrk_tr_ followed by the trigger's name, which
// DROP TRIGGER relies on to find it.
QStringList createTrigger(const Parsed& p, qsizetype k)
{
    // CREATE TRIGGER name {BEFORE|AFTER} {INSERT|UPDATE [OF ...]|DELETE} ON table [FOR EACH ROW]
    //   [WHEN condition] BEGIN statements END
    const QString name = p.name(k++);
    // Without BEFORE or AFTER the trigger runs AFTER.
    QString timing = QStringLiteral("AFTER");
    if (p.word(k) == QLatin1String("BEFORE") || p.word(k) == QLatin1String("AFTER"))
        timing = p.word(k++);
    const QString event = p.word(k++);
    QString columns;
    if (event == QLatin1String("UPDATE") && p.word(k) == QLatin1String("OF")) {
        const qsizetype from = ++k;
        while (k < p.at.size() && p.word(k) != QLatin1String("ON"))
            ++k;
        // The columns after OF, up to ON, are translated as one expression.
        columns = QStringLiteral(" OF ") + expression(p.text(from, k - 1));
    }
    if (p.word(k) != QLatin1String("ON"))
        unknownForm(p.text(0, p.at.size() - 1));
    const QString table = p.name(k + 1);
    k += 2;
    // FOR EACH ROW is three words; the server trigger is made FOR EACH ROW either way.
    if (p.word(k) == QLatin1String("FOR"))
        k += 3;
    QString condition;
    if (p.word(k) == QLatin1String("WHEN")) {
        const qsizetype from = ++k;
        while (k < p.at.size() && p.word(k) != QLatin1String("BEGIN"))
            ++k;
        condition = expression(p.text(from, k - 1));
    }
    // The body lies between BEGIN and the statement's last word, which must be END.
    if (p.word(k) != QLatin1String("BEGIN") || p.word(p.at.size() - 1) != QLatin1String("END"))
        unknownForm(p.text(0, p.at.size() - 1));
    QString body = triggerBody(p, k + 1, p.at.size() - 2);
    // WHEN becomes an IF around the whole body, so a false condition runs nothing and reaches the
    // RETURN.
    if (!condition.isEmpty())
        body = QStringLiteral("IF %1 THEN %2 END IF;").arg(condition, body);
    // An AFTER trigger's result is not used; a BEFORE trigger returns the row so the operation
    // goes on, OLD for a delete and NEW otherwise.
    const QString result = timing == QLatin1String("AFTER")   ? QStringLiteral("NULL")
                           : event == QLatin1String("DELETE") ? QStringLiteral("OLD")
                                                              : QStringLiteral("NEW");
    const QString function = serverName(QStringLiteral("vlbrk_tr_") + name);
    return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $vlbrk$ BEGIN %2 RETURN %3; "
                           "END $vlbrk$")
                .arg(function, body, result),
            QStringLiteral("CREATE OR REPLACE TRIGGER %1 %2 %3%4 ON %5 FOR EACH ROW EXECUTE FUNCTION %6()")
                .arg(serverName(name), timing, event, columns, serverName(table), function)};
}

}  // namespace

// Returns the server statements for one structure statement, to be run in order; tables changes
// for CREATE TABLE, DROP TABLE and ALTER TABLE ADD. Any other form throws through unknownForm.
QStringList translateDefinition(const QString& sql, DescribedTables& tables)
{
    const Parsed p = parse(sql);
    const QString verb = p.word(0);
    if (verb == QLatin1String("CREATE")) {
        qsizetype k = 1;
        bool unique = false;
        // A temporary table, index or trigger stops with unknownForm.
        if (p.word(k) == QLatin1String("TEMP") || p.word(k) == QLatin1String("TEMPORARY"))
            unknownForm(sql);
        if (p.word(k) == QLatin1String("UNIQUE")) {
            unique = true;
            ++k;
        }
        if (p.word(k) == QLatin1String("TABLE"))
            return createTable(p, k + 1, tables);
        if (p.word(k) == QLatin1String("INDEX"))
            return createIndex(p, k + 1, unique, tables);
        if (p.word(k) == QLatin1String("TRIGGER"))
            return createTrigger(p, k + 1);
        // A view's statement goes through translateStatement whole.
        if (p.word(k) == QLatin1String("VIEW"))
            return {translateStatement(sql).text};
        unknownForm(sql);
    }
    if (verb == QLatin1String("DROP")) {
        const QString what = p.word(1);
        qsizetype k = 2;
        QString ifExists;
        // IF EXISTS: two words.
        if (p.word(k) == QLatin1String("IF")) {
            ifExists = QStringLiteral("IF EXISTS ");
            k += 2;
        }
        const QString name = p.name(k);
        // A trigger is dropped through its function: DROP FUNCTION with CASCADE takes the trigger
        // that calls it.
        if (what == QLatin1String("TRIGGER"))
            return {QStringLiteral("DROP FUNCTION %1%2() CASCADE").arg(ifExists, serverName(QStringLiteral("vlbrk_tr_") + name))};
        // The folded _f index exists only for some indexes, hence IF EXISTS on it whatever the
        // statement said.
        if (what == QLatin1String("INDEX"))
            return {QStringLiteral("DROP INDEX %1%2").arg(ifExists, serverName(name)),
                    QStringLiteral("DROP INDEX IF EXISTS %1").arg(serverName(name + QStringLiteral("_f")))};
        if (what == QLatin1String("TABLE")) {
            tables.remove(name.toLower());
            // The table's own triggers go with the table; the rows function is dropped on its own.
            return {QStringLiteral("DROP TABLE %1%2").arg(ifExists, serverName(name)),
                    QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(serverName(QStringLiteral("vlbrk_rows_") + name))};
        }
        if (what == QLatin1String("VIEW"))
            return {translateStatement(sql).text};
        unknownForm(sql);
    }
    // ALTER TABLE name ADD [COLUMN] definition; any other ALTER stops with unknownForm.
    if (verb == QLatin1String("ALTER") && p.word(1) == QLatin1String("TABLE") && p.word(3) == QLatin1String("ADD")) {
        const QString tableName = p.name(2);
        qsizetype k = 4;
        if (p.word(k) == QLatin1String("COLUMN"))
            ++k;
        // operator[] makes an entry for a table this map has not described, named as written, so
        // that the column and a possible key are recorded.
        DescribedTable& described = tables[tableName.toLower()];
        if (described.name.isEmpty())
            described.name = tableName;
        DescribedColumn column;
        column.name = p.name(k);
        column.type = p.text(k + 1, p.at.size() - 1).trimmed();
        const QString table = serverName(tableName);
        const QString definition = columnDefinition(table, column, p, k + 1, p.at.size() - 1, described);
        described.columns << column;
        // The column's comment keeps its spelling, without the NotNullMark createTable can add.
        return {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, definition),
                QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, serverName(column.name), sqlString(column.name))};
    }
    unknownForm(sql);
}

}  // namespace db::pg
