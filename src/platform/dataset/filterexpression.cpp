/*
 * Parses a Filter text once into a tree of Node and then tests rows against it. The text passes
 * through tokenize, then through a recursive-descent Parser in which OR binds loosest, then AND,
 * then NOT and brackets, then single comparisons. The resulting tree is owned through m_root.
 * evaluate walks the tree for each row and reads a field operand's value through the caller's
 * FieldReader each time that operand is reached. While parsing, the nesting depth and the tree
 * height are held to limits, so both parsing and evaluation recurse only to a bounded depth.
 */
#include "filterexpression.h"

#include "platform/dataset/dataset.h"
#include "platform/exprlimits.h"

#include <QDateTime>
#include <vector>

namespace {

// An invalid QVariant and a null one both count as a missing value.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

struct Token {
    enum Kind { End, Name, Number, Text, Op, LParen, RParen } kind = End;
    QString text;
};

// Splits the text into tokens ending with one End token; any character that fits no rule stops the
// filter with an error.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            tokens.push_back({Token::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens.push_back({Token::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            ++i;
            while (true) {
                if (i >= s.size())
                    DatabaseError(QStringLiteral("Filter: unterminated text in \"%1\"").arg(s));
                if (s.at(i) == c) {
                    if (i + 1 < s.size() && s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s.at(i++);
            }
            tokens.push_back({Token::Text, text});
        } else if (c == QLatin1Char('[')) {
            // Everything up to the first ']' is the name as written, spaces included, so "[Qty
            // Avail]" is one Name token; a ']' cannot appear inside it.
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                DatabaseError(QStringLiteral("Filter: missing ']' in \"%1\"").arg(s));
            tokens.push_back({Token::Name, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            int j = i;
            while (j < s.size() && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            tokens.push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            tokens.push_back({Token::Name, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators are tried first so that "<=" is not split into "<" and "=".
            // "-" is only used as a sign in front of a number; a lone "!" matches nothing and is
            // an error.
            static const char* ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "-"};
            bool found = false;
            for (const char* op : ops) {
                const QLatin1String o(op);
                if (s.mid(i, o.size()) == o) {
                    tokens.push_back({Token::Op, o});
                    i += int(o.size());
                    found = true;
                    break;
                }
            }
            if (!found)
                DatabaseError(QStringLiteral("Filter: unexpected '%1' in \"%2\"").arg(c).arg(s));
        }
    }
    tokens.push_back({Token::End, QString()});
    return tokens;
}

// Keywords are Name tokens compared ignoring case, so "or", "Or" and "OR" all match.
bool keyword(const Token& t, const char* word)
{
    return t.kind == Token::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull, IsNotNull } kind = Compare;
    std::unique_ptr<Node> left, right;
    // Checked against MaxExpressionHeight in binary(), because eval recurses once per level.
    int height = 1;  // levels below and including this node, bounded (evaluation recurses)
    // Comparison operands: a field name or a constant.
    struct Operand {
        bool isField = false;
        QString field;
        QVariant constant;
    } a, b;
    QString op;

    static QVariant read(const Operand& o, const FieldReader& field) { return o.isField ? field(o.field) : o.constant; }

    static int compare(const QVariant& x, const QVariant& y, bool* ok)
    {
        *ok = true;
        const auto numeric = [](const QVariant& v, double* d) {
            bool good = false;
            if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QDateTime)
                return false;
            if (v.typeId() == qMetaTypeId<Currency>()) {
                *d = v.value<Currency>().toDouble();
                return true;
            }
            *d = v.toDouble(&good);
            return good;
        };
        double dx = 0, dy = 0;
        if (numeric(x, &dx) && numeric(y, &dy))
            return dx < dy ? -1 : (dx > dy ? 1 : 0);
        if (x.typeId() == QMetaType::QDateTime || y.typeId() == QMetaType::QDateTime) {
            const QDateTime tx =
                x.typeId() == QMetaType::QDateTime ? x.toDateTime() : QDateTime::fromString(x.toString(), Qt::ISODate);
            const QDateTime ty =
                y.typeId() == QMetaType::QDateTime ? y.toDateTime() : QDateTime::fromString(y.toString(), Qt::ISODate);
            if (tx.isValid() && ty.isValid())
                return tx < ty ? -1 : (ty < tx ? 1 : 0);
        }
        // One side is numeric and the other is not, e.g. field value 5 against '10'. Both sides
        // are compared by their text read as a number, so 5 < 10. Comparing the texts "5" and "10"
        // would put 5 after 10.
        if (numeric(x, &dx) || numeric(y, &dy)) {
            bool okx = false, oky = false;
            dx = x.toString().toDouble(&okx);
            dy = y.toString().toDouble(&oky);
            if (okx && oky)
                return dx < dy ? -1 : (dx > dy ? 1 : 0);
        }
        return QString::compare(x.toString(), y.toString(), Qt::CaseInsensitive);
    }

    // AND and OR stop early, so when the left side decides the result, the fields on the right
    // side are not read.
    bool eval(const FieldReader& field) const
    {
        switch (kind) {
        case And:
            return left->eval(field) && right->eval(field);
        case Or:
            return left->eval(field) || right->eval(field);
        case Not:
            return !left->eval(field);
        case IsNull:
            return isNullValue(read(a, field));
        case IsNotNull:
            return !isNullValue(read(a, field));
        case Compare: {
            const QVariant x = read(a, field), y = read(b, field);
            // A missing value makes every comparison false, "<>" included. "X <> 1" skips rows
            // where X is null, while "NOT X = 1" keeps them.
            if (isNullValue(x) || isNullValue(y))
                return false;
            // Applies only to '=' or '<>' with a quoted constant on the right that ends in '*'.
            // "Nm = 'Ab*'" keeps rows whose Nm starts with "ab" in any case. A star elsewhere is
            // an ordinary character.
            if ((op == QLatin1String("=") || op == QLatin1String("<>")) && !b.isField &&
                b.constant.typeId() == QMetaType::QString && b.constant.toString().endsWith(QLatin1Char('*'))) {
                QString prefix = b.constant.toString();
                prefix.chop(1);
                const bool starts = x.toString().startsWith(prefix, Qt::CaseInsensitive);
                return op == QLatin1String("=") ? starts : !starts;
            }
            bool ok = false;
            const int c = compare(x, y, &ok);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>") || op == QLatin1String("!="))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            if (op == QLatin1String(">"))
                return c > 0;
            // The remaining operator is ">=": the tokenizer produces no others, and
            // parseComparison rejects "-".
            return c >= 0;
        }
        }
        return false;
    }
};

namespace {

class Parser {
public:
    // The whole text is tokenized before parsing starts, so a lexical error is raised before any
    // syntax error.
    Parser(const QString& text) : m_text(text), m_tokens(tokenize(text)) {}

    // Tokens left after a complete expression are an error, e.g. "A = 1 B".
    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto node = parseOr();
        if (peek().kind != Token::End)
            fail();
        return node;
    }

private:
    using Node = FilterExpression::Node;
    // The list ends with one End token, which is never taken: a text that stops early meets
    // End wherever it stops.
    const Token& peek() const { return m_tokens[m_pos]; }
    // Never moves past End, so peek() stays valid however early the text stops.
    Token take()
    {
        const Token t = m_tokens[m_pos];
        if (t.kind != Token::End)
            ++m_pos;
        return t;
    }
    [[noreturn]] void fail() const
    {
        if (peek().kind == Token::End)
            DatabaseError(QStringLiteral("Filter: unexpected end of \"%1\"").arg(m_text));
        DatabaseError(QStringLiteral("Filter: syntax error near '%1' in \"%2\"").arg(peek().text, m_text));
    }

    // Brackets and NOTs inside one another: parsing recurses once for each.
    struct NestingGuard {
        Parser& p;
        explicit NestingGuard(Parser& parser) : p(parser)
        {
            if (++p.m_nesting > MaxExpressionNesting)
                DatabaseError(QStringLiteral("Filter: nested too deeply in \"%1\"").arg(p.m_text.left(100)));
        }
        ~NestingGuard() { --p.m_nesting; }
    };

    // Height is computed before the children are moved. A Not node has no right child, so only its
    // left side counts. "a=1 AND b=2 AND c=3..." nests to the left and grows by one level per
    // term, so MaxExpressionHeight limits long flat chains that the nesting guard does not.
    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->height = 1 + std::max(l->height, r ? r->height : 0);
        if (n->height > MaxExpressionHeight)
            DatabaseError(QStringLiteral("Filter: too long in \"%1\"").arg(m_text.left(100)));
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Operators of one kind group from the left. "A=1 OR B=2 AND C=3" parses as Or(A=1, And(B=2,
    // C=3)).
    std::unique_ptr<Node> parseOr()
    {
        auto node = parseAnd();
        while (keyword(peek(), "OR")) {
            take();
            node = binary(Node::Or, std::move(node), parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto node = parseNot();
        while (keyword(peek(), "AND")) {
            take();
            node = binary(Node::And, std::move(node), parseNot());
        }
        return node;
    }

    std::unique_ptr<Node> parseNot()
    {
        const NestingGuard guard(*this);
        if (keyword(peek(), "NOT")) {
            take();
            return binary(Node::Not, parseNot(), nullptr);
        }
        if (peek().kind == Token::LParen) {
            take();
            auto node = parseOr();
            if (peek().kind != Token::RParen)
                fail();
            take();
            return node;
        }
        return parseComparison();
    }

    // TRUE and FALSE become the integers 1 and 0, and every number becomes a double.
    // isFieldEqualsNumber relies on numbers being doubles.
    Node::Operand operand()
    {
        Node::Operand o;
        bool negative = false;
        if (peek().kind == Token::Op && peek().text == QLatin1String("-")) {
            take();
            negative = true;
        }
        const Token t = peek();
        switch (t.kind) {
        case Token::Name:
            // NULL as a comparison operand yields an invalid value, so "X = NULL" is false for
            // every row; only IS NULL tests for it.
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                o.constant = QVariant();
            else if (t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                o.constant = 1;
            else if (t.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                o.constant = 0;
            else {
                o.isField = true;
                o.field = t.text;
            }
            break;
        case Token::Number: {
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                fail();
            o.constant = negative ? -d : d;
            break;
        }
        case Token::Text:
            o.constant = t.text;
            break;
        default:
            fail();
        }
        // The token is consumed only after it has been accepted, so fail() above still reports it.
        take();
        return o;
    }

    // "X IS NULL" and "X IS NOT NULL" fill only operand a. Any other comparison needs an operator
    // token followed by a second operand.
    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        node->a = operand();
        if (keyword(peek(), "IS")) {
            take();
            node->kind = Node::IsNull;
            if (keyword(peek(), "NOT")) {
                take();
                node->kind = Node::IsNotNull;
            }
            if (!keyword(peek(), "NULL"))
                fail();
            take();
            return node;
        }
        if (peek().kind != Token::Op || peek().text == QLatin1String("-"))
            fail();
        node->op = take().text;
        node->b = operand();
        return node;
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
};

}  // namespace

// Parsing happens in the constructor, so a syntax error leaves no FilterExpression behind.
FilterExpression::FilterExpression(const QString& text) : m_root(Parser(text).parse()) {}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::evaluate(const FieldReader& field) const { return m_root->eval(field); }

// Looks only at the root, so "A=1 AND B=2" gives false. Either order works ("12 = UpID" too), but
// exactly one side must be a field and the other a double constant. TRUE (the integer 1) and '12'
// (text) are therefore refused.
bool FilterExpression::isFieldEqualsNumber(QString* field, double* number) const
{
    const Node& n = *m_root;
    if (n.kind != Node::Compare || n.op != QLatin1String("=") || n.a.isField == n.b.isField)
        return false;
    const Node::Operand& name = n.a.isField ? n.a : n.b;
    const Node::Operand& value = n.a.isField ? n.b : n.a;
    if (value.constant.typeId() != QMetaType::Double)
        return false;
    *field = name.field;
    *number = value.constant.toDouble();
    return true;
}
