/*
 * Turns expression text into a tree of Node objects by recursive descent, reading one token at a
 * time from an on-demand lexer. Compiler keeps the text, the unconsumed token m_tok and the scan
 * position m_pos. Each parse method consumes tokens through advance() and returns an owned
 * subtree. Precedence runs from the loosest, or, through and, not, comparisons, plus and minus,
 * then times, divide and mod, then unary signs, down to primaries. Failures throw EExprError with
 * a 1-based position. Nesting depth and tree height are both capped, so deeply nested or very long
 * input fails with an error.
 */
#include "exprcompiler.h"

#include "platform/exprlimits.h"
#include "platform/report/exprerror.h"
#include "platform/report/exprfunctions.h"

namespace report::detail {

namespace {

enum class Tok {
    End,
    Number,
    Text,
    Ident,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Dot
};

// pos and end mark the half-open range [pos, end) of the token in the text, which is the slice
// that describe() quotes. number holds a qint64 for whole numbers and a double otherwise.
struct Token {
    Tok type = Tok::End;
    int pos = 0;
    int end = 0;
    QString text;  // identifier or text literal
    QVariant number;
    QChar quote;  // quote character of a text literal
};

// MaxDepth caps how many DepthGuards may be live at once. MaxHeight caps the node height computed
// by binary, parseNot, parseUnary and parseCall.
constexpr int MaxDepth = MaxExpressionNesting;
constexpr int MaxHeight = MaxExpressionHeight;

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

class Compiler {
public:
    // Reading the first token here means m_tok always holds the next unconsumed token. The text
    // and options are held by reference, so both must outlive the Compiler.
    Compiler(const QString& text, const CompileOptions& options) : m_text(text), m_options(options) { advance(); }

    std::unique_ptr<Node> compile()
    {
        auto root = parseOr();
        // parseOr stops at the first token it cannot use, so anything left over is trailing input.
        // For example, "1 2" stops at '2' and reports "unexpected '2'".
        if (m_tok.type != Tok::End)
            fail(QStringLiteral("Syntax error: unexpected %1").arg(describe(m_tok)), m_tok.pos);
        return root;
    }

private:
    // Positions inside the compiler are 0-based string indexes; EExprError takes them 1-based, so
    // index 0 is reported as position 1.
    [[noreturn]] void fail(const QString& message, int pos) { throw EExprError(message, pos + 1); }

    QString describe(const Token& t) const
    {
        if (t.type == Tok::End)
            return QStringLiteral("end of expression");
        // The raw source slice is quoted rather than the decoded text, so a literal such as
        // 'it''s' appears with its quotes and doubled quote intact.
        return QStringLiteral("'%1'").arg(m_text.mid(t.pos, t.end - t.pos));
    }

    // The lexer works on demand, so that a raw argument is never tokenised.
    void advance()
    {
        // Skips white space from m_pos and builds one token, leaving m_pos at its end. At the end
        // of the text it yields End with pos and end both equal to the length, and further calls
        // keep yielding End.
        int i = m_pos;
        const int n = int(m_text.size());
        while (i < n && m_text.at(i).isSpace())
            ++i;
        Token t;
        t.pos = i;
        if (i >= n) {
            t.type = Tok::End;
            t.end = i;
            m_tok = t;
            m_pos = i;
            return;
        }
        const QChar c = m_text.at(i);
        // A number starts with a digit, or with a dot followed by a digit, so ".5" is a number
        // while a lone "." is the Dot of a field reference. A fraction is taken only when a digit
        // follows the dot, so "1." lexes as 1 followed by Dot. There is no exponent form.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_text.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && m_text.at(j).isDigit())
                ++j;
            bool isDouble = false;
            if (j < n && m_text.at(j) == QLatin1Char('.') && j + 1 < n && m_text.at(j + 1).isDigit()) {
                isDouble = true;
                ++j;
                while (j < n && m_text.at(j).isDigit())
                    ++j;
            }
            const QString digits = m_text.mid(i, j - i);
            bool ok = false;
            // Whole numbers become qint64. If toLongLong fails, as for a run of digits too large
            // for 64 bits, the same digits are read as a double. For example, "12" gives 12 as
            // qint64 and ".5" gives 0.5 as double.
            if (!isDouble) {
                const qint64 v = digits.toLongLong(&ok);
                if (ok)
                    t.number = v;
            }
            if (!ok)
                t.number = digits.toDouble();
            t.type = Tok::Number;
            t.end = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stands for itself.
            QString value;
            // Only the opening quote character closes the literal, so the other kind is plain text
            // inside it: "a'b" gives a'b and 'it''s' gives it's. An unclosed literal fails at the
            // opening quote.
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("Syntax error: text not closed by %1").arg(c), i);
                if (m_text.at(j) == c) {
                    if (j + 1 < n && m_text.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += m_text.at(j++);
            }
            t.type = Tok::Text;
            t.text = value;
            t.quote = c;
            t.end = j;
        } else if (isIdentStart(c)) {
            // Letters are judged by QChar, so non-ASCII letters and digits are accepted in
            // identifiers.
            int j = i + 1;
            while (j < n && isIdentPart(m_text.at(j)))
                ++j;
            t.type = Tok::Ident;
            t.text = m_text.mid(i, j - i);
            t.end = j;
        } else {
            // next is a null QChar at the end of the text, so a trailing "<" or ">" becomes Lt or
            // Gt. "<>" is the only not-equal form.
            const QChar next = i + 1 < n ? m_text.at(i + 1) : QChar();
            t.end = i + 1;
            switch (c.unicode()) {
            case '+':
                t.type = Tok::Plus;
                break;
            case '-':
                t.type = Tok::Minus;
                break;
            case '*':
                t.type = Tok::Star;
                break;
            case '/':
                t.type = Tok::Slash;
                break;
            case '=':
                t.type = Tok::Eq;
                break;
            case '(':
                t.type = Tok::LParen;
                break;
            case ')':
                t.type = Tok::RParen;
                break;
            case '[':
                t.type = Tok::LBracket;
                break;
            case ']':
                t.type = Tok::RBracket;
                break;
            case ',':
                t.type = Tok::Comma;
                break;
            case '.':
                t.type = Tok::Dot;
                break;
            case '<':
                if (next == QLatin1Char('>')) {
                    t.type = Tok::Ne;
                    t.end = i + 2;
                } else if (next == QLatin1Char('=')) {
                    t.type = Tok::Le;
                    t.end = i + 2;
                } else {
                    t.type = Tok::Lt;
                }
                break;
            case '>':
                if (next == QLatin1Char('=')) {
                    t.type = Tok::Ge;
                    t.end = i + 2;
                } else {
                    t.type = Tok::Gt;
                }
                break;
            default:
                // Any other character, such as '!' or '&', fails at its own position.
                fail(QStringLiteral("Syntax error: unexpected character '%1'").arg(c), i);
            }
        }
        m_tok = t;
        // Moving m_pos past the token makes the next call start right after it.
        m_pos = t.end;
    }

    // Keywords are ordinary identifiers compared without regard to case, so "AND", "And" and "and"
    // all match.
    bool isKeyword(const Token& t, const char* word) const
    {
        return t.type == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool isReserved(const Token& t) const
    {
        // These four cannot be used as names. "true" and "false" are not reserved; parseIdentifier
        // turns them into constants only when no "(" or "." follows.
        return isKeyword(t, "and") || isKeyword(t, "or") || isKeyword(t, "not") || isKeyword(t, "mod");
    }

    void expect(Tok type, const char* what)
    {
        // The token is consumed only when it matches, and the error quotes what was found instead.
        if (m_tok.type != type)
            fail(QStringLiteral("Syntax error: %1 expected but %2 found").arg(QLatin1String(what), describe(m_tok)), m_tok.pos);
        advance();
    }

    static std::unique_ptr<Node> makeNode(NodeKind kind, int pos)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->position = pos;
        return node;
    }

    std::unique_ptr<Node> binary(NodeKind kind, int pos, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto node = makeNode(kind, pos);
        // The height is checked before the children are attached. Because chains of binary
        // operators are built left-associatively in a loop, a long flat sum such as "a+b+c+…"
        // grows one level per operator. It is therefore limited by MaxHeight, even though it takes
        // no extra DepthGuard.
        node->height = 1 + std::max(a->height, b->height);
        if (node->height > MaxHeight)
            fail(QStringLiteral("Expression too long"), pos);
        node->children.push_back(std::move(a));
        node->children.push_back(std::move(b));
        return node;
    }

    struct DepthGuard {
        Compiler& c;
        // The counter is raised before the check, and the destructor lowers it on every normal
        // exit, so only the currently open levels are counted.
        DepthGuard(Compiler& compiler, int pos) : c(compiler)
        {
            if (++c.m_depth > MaxDepth)
                c.fail(QStringLiteral("Expression nested too deeply"), pos);
        }
        ~DepthGuard() { --c.m_depth; }
    };

    std::unique_ptr<Node> parseOr()
    {
        // Each parenthesised or bracketed group and each parsed call argument re-enters here, so
        // every such level takes a DepthGuard.
        DepthGuard guard(*this, m_tok.pos);
        auto left = parseAnd();
        while (isKeyword(m_tok, "or")) {
            const int pos = m_tok.pos;
            advance();
            // Left-associative: "a or b or c" builds Or(Or(a, b), c). The node's position is that
            // of the operator.
            left = binary(NodeKind::Or, pos, std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword(m_tok, "and")) {
            const int pos = m_tok.pos;
            advance();
            left = binary(NodeKind::And, pos, std::move(left), parseNot());
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        // not recurses on itself, so "not not x" is Not(Not(x)). It binds looser than comparison,
        // so "not a = b" is Not(a = b).
        if (isKeyword(m_tok, "not")) {
            DepthGuard guard(*this, m_tok.pos);
            auto node = makeNode(NodeKind::Not, m_tok.pos);
            advance();
            node->children.push_back(parseNot());
            node->height = 1 + node->children[0]->height;
            return node;
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        // The loop accepts chains, so "a < b < c" becomes Compare(Compare(a, b), c). The operator
        // is stored on the node after binary builds it.
        auto left = parseAdditive();
        for (;;) {
            CompareOp op;
            switch (m_tok.type) {
            case Tok::Eq:
                op = CompareOp::Eq;
                break;
            case Tok::Ne:
                op = CompareOp::Ne;
                break;
            case Tok::Lt:
                op = CompareOp::Lt;
                break;
            case Tok::Gt:
                op = CompareOp::Gt;
                break;
            case Tok::Le:
                op = CompareOp::Le;
                break;
            case Tok::Ge:
                op = CompareOp::Ge;
                break;
            default:
                return left;
            }
            const int pos = m_tok.pos;
            advance();
            left = binary(NodeKind::Compare, pos, std::move(left), parseAdditive());
            left->compareOp = op;
        }
    }

    std::unique_ptr<Node> parseAdditive()
    {
        auto left = parseMultiplicative();
        // Plus and minus share one level and associate to the left: "a - b + c" is (a - b) + c.
        while (m_tok.type == Tok::Plus || m_tok.type == Tok::Minus) {
            const NodeKind kind = m_tok.type == Tok::Plus ? NodeKind::Add : NodeKind::Subtract;
            const int pos = m_tok.pos;
            advance();
            left = binary(kind, pos, std::move(left), parseMultiplicative());
        }
        return left;
    }

    std::unique_ptr<Node> parseMultiplicative()
    {
        auto left = parseUnary();
        for (;;) {
            NodeKind kind;
            // mod is a keyword at the same level as * and /, so "a * b mod c" is (a * b) mod c.
            if (m_tok.type == Tok::Star)
                kind = NodeKind::Multiply;
            else if (m_tok.type == Tok::Slash)
                kind = NodeKind::Divide;
            else if (isKeyword(m_tok, "mod"))
                kind = NodeKind::Modulo;
            else
                return left;
            const int pos = m_tok.pos;
            advance();
            left = binary(kind, pos, std::move(left), parseUnary());
        }
    }

    std::unique_ptr<Node> parseUnary()
    {
        // Signs bind tighter than *, so "-2*3" is (-2)*3. A unary plus adds no node and returns
        // its operand unchanged.
        if (m_tok.type == Tok::Minus || m_tok.type == Tok::Plus) {
            DepthGuard guard(*this, m_tok.pos);
            const bool minus = m_tok.type == Tok::Minus;
            const int pos = m_tok.pos;
            advance();
            auto operand = parseUnary();
            if (!minus)
                return operand;
            // A minus on a non-text constant is folded into the constant and takes the sign's
            // position, so "-5" is a single Constant. On text or any other operand, a Negate node
            // remains, and the error for "-'a'" comes at evaluation.
            if (operand->kind == NodeKind::Constant && operand->constant.typeId() != QMetaType::QString) {
                operand->constant = negate(operand->constant);  // a negative literal
                operand->position = pos;
                return operand;
            }
            auto node = makeNode(NodeKind::Negate, pos);
            node->height = 1 + operand->height;
            node->children.push_back(std::move(operand));
            return node;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        // The token is copied because advance() overwrites m_tok.
        const Token t = m_tok;
        switch (t.type) {
        case Tok::Number: {
            auto node = makeNode(NodeKind::Constant, t.pos);
            node->constant = t.number;
            advance();
            return node;
        }
        case Tok::Text: {
            auto node = makeNode(NodeKind::Constant, t.pos);
            node->constant = t.text;
            advance();
            return node;
        }
        case Tok::LParen:
        case Tok::LBracket: {
            // [name] is the report templates' way to write a variable inside an expression.
            advance();
            auto inner = parseOr();
            // The closing bracket must match the opening one, so "(a]" fails with "')' expected".
            expect(t.type == Tok::LParen ? Tok::RParen : Tok::RBracket, t.type == Tok::LParen ? "')'" : "']'");
            return inner;
        }
        case Tok::Ident:
            return parseIdentifier();
        case Tok::End:
            // Reached by input that ends where an operand is required, such as "1 +".
            fail(QStringLiteral("Syntax error: expression expected but end of expression found"), t.pos);
        default:
            fail(QStringLiteral("Syntax error: unexpected %1").arg(describe(t)), t.pos);
        }
    }

    std::unique_ptr<Node> parseIdentifier()
    {
        const Token t = m_tok;
        // Order of checks: a following "(" makes a call, a "." makes a field reference, true/false
        // make constants, and anything else is a name.
        if (isReserved(t))
            fail(QStringLiteral("Syntax error: unexpected %1").arg(describe(t)), t.pos);
        advance();
        if (m_tok.type == Tok::LParen)
            return parseCall(t);
        if (m_tok.type == Tok::Dot) {
            advance();
            // The lexer skips spaces around the dot, so x . "f" is accepted. The field name must
            // be a double-quoted literal, so x.'f' fails at the literal.
            if (m_tok.type != Tok::Text || m_tok.quote != QLatin1Char('"'))
                fail(QStringLiteral("Syntax error: field name in double quotes expected after '%1.'").arg(t.text), m_tok.pos);
            auto node = makeNode(NodeKind::Field, t.pos);
            node->name = t.text;
            node->field = m_tok.text;
            advance();
            return node;
        }
        if (isKeyword(t, "true") || isKeyword(t, "false")) {
            auto node = makeNode(NodeKind::Constant, t.pos);
            node->constant = isKeyword(t, "true");
            return node;
        }
        // Only variable and slot names are lowered; a field reference keeps the case of both its
        // parts. A non-negative result from slotOf makes a Slot node read by index. Otherwise, and
        // whenever slotOf is absent, the node is a Variable resolved by name at evaluation.
        const QString name = m_options.lowerCaseNames ? t.text.toLower() : t.text;
        const int slot = m_options.slotOf ? m_options.slotOf(name) : -1;
        auto node = makeNode(slot >= 0 ? NodeKind::Slot : NodeKind::Variable, t.pos);
        node->name = name;
        node->slot = slot;
        return node;
    }

    // Scans one argument as plain text: up to the "," or ")" that ends it, minding quotes and
    // nested parentheses and brackets.
    int rawArgumentEnd(int from) const
    {
        // Returns the index of the terminating "," or closing bracket, or the text length if none
        // is found. A doubled quote closes and reopens the quoted run, so it stays inside it. For
        // "f(a(b, c), d)", a scan starting at a rises to depth 1 at "(", passes the inner comma,
        // drops back at ")", and ends at the comma before d.
        const int n = int(m_text.size());
        int depth = 0;
        QChar quote;
        for (int i = from; i < n; ++i) {
            const QChar c = m_text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
                if (depth == 0)
                    return i;
                --depth;
            } else if (c == QLatin1Char(',') && depth == 0) {
                return i;
            }
        }
        return n;
    }

    std::unique_ptr<Node> parseCall(const Token& nameToken)
    {
        DepthGuard guard(*this, nameToken.pos);
        // Function names are matched without regard to case and stored in upper case. IF is built
        // by the parser itself rather than looked up. Any name that is not a standard function
        // becomes a user call, resolved only at evaluation.
        const QString upper = nameToken.text.toUpper();
        const StdFunction* std = upper == QLatin1String("IF") ? nullptr : findStdFunction(upper);
        const bool isIf = upper == QLatin1String("IF");
        auto node = makeNode(isIf ? NodeKind::If : std ? NodeKind::StdCall : NodeKind::UserCall, nameToken.pos);
        node->name = upper;
        node->function = std;
        const bool user = node->kind == NodeKind::UserCall;
        // On entry m_tok is the "(" after the name, which parseIdentifier has already consumed.
        advance();  // past "("
        if (m_tok.type != Tok::RParen) {
            for (int index = 0;; ++index) {
                const int start = m_tok.pos;
                // Raw arguments apply only to user calls, and only at the indexes that
                // isRawArgument accepts. A null child keeps children, argumentTexts and
                // argumentPositions aligned by index. m_pos jumps to the terminator and advance()
                // lexes it, so the raw text itself is never tokenised.
                if (user && m_options.isRawArgument && m_options.isRawArgument(upper, index)) {
                    const int end = rawArgumentEnd(start);
                    node->children.push_back(nullptr);
                    node->argumentTexts.append(m_text.mid(start, end - start).trimmed());
                    node->argumentPositions.append(start);
                    m_pos = end;
                    advance();
                } else {
                    node->children.push_back(parseOr());
                    if (user) {
                        // A parsed argument's text is the trimmed slice from its first token up to
                        // the token that ended it. Its position is 0-based.
                        node->argumentTexts.append(m_text.mid(start, m_tok.pos - start).trimmed());
                        node->argumentPositions.append(start);
                    }
                }
                if (m_tok.type == Tok::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        // "f()" gives zero children. A trailing comma, as in "f(a,)", fails in parsePrimary at the
        // ")".
        expect(Tok::RParen, "')' or ','");
        for (const auto& child : node->children) {
            // The height is one more than the tallest parsed argument; raw arguments have no node
            // and add nothing.
            if (child)
                node->height = std::max(node->height, 1 + child->height);
        }
        if (node->height > MaxHeight)
            fail(QStringLiteral("Expression too long"), nameToken.pos);
        const int count = int(node->children.size());
        if (isIf && count != 3)
            fail(QStringLiteral("IF takes 3 arguments, not %1").arg(count), nameToken.pos);
        // Counts are checked after the whole list is parsed, so the error points at the name. For
        // example, a function taking 1 to 3 arguments given 4 reports "takes 1 to 3 arguments, not
        // 4". User calls are not counted here.
        if (std && (count < std->minArguments || count > std->maxArguments)) {
            const QString expected = std->minArguments == std->maxArguments
                                         ? QString::number(std->minArguments)
                                         : QStringLiteral("%1 to %2").arg(std->minArguments).arg(std->maxArguments);
            fail(QStringLiteral("%1 takes %2 arguments, not %3").arg(upper, expected).arg(count), nameToken.pos);
        }
        return node;
    }

    const QString& m_text;
    const CompileOptions& m_options;
    Token m_tok;
    int m_pos = 0;
    int m_depth = 0;
};

}  // namespace

std::unique_ptr<Node> compileExpression(const QString& text, const CompileOptions& options)
{
    // A fresh Compiler per call; it references text and options, which live for the whole call.
    Compiler compiler(text, options);
    return compiler.compile();
}

}  // namespace report::detail
