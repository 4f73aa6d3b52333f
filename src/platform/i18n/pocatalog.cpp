/*
 * Parses PO text into a PoCatalog and answers lookups from it. PoReader walks the text one trimmed
 * line at a time and gathers an entry's keyword strings as raw bytes in a Pending record. A blank
 * line, a comment after a translation, or a new msgctxt or msgid after a translation closes the
 * entry. finishEntry then decodes it as UTF-8 and hands it to PoCatalog::add, which indexes it by
 * lower-cased identifier and by source text for the translate methods. Every error is passed to
 * the catalogue, which keeps the first one, and the pending entry is dropped so reading resumes
 * with the next entry.
 */
#include "pocatalog.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

// Reads a PO text line by line. The keywords and their strings are gathered as raw bytes
// (escapes may produce any byte) and decoded as UTF-8 when an entry is complete.
class PoReader {
public:
    // The reader writes into the catalogue by reference, so the catalogue must outlive it;
    // fromData uses the reader as a temporary over a local catalogue.
    explicit PoReader(PoCatalog& catalogue) : m_catalogue(catalogue) {}

    void read(const QByteArray& data)
    {
        QByteArray text = data;
        // QByteArray::trimmed does not strip a byte order mark, so without this the first line
        // would fail as an unknown keyword.
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        // Splitting on line feeds alone leaves a carriage return at the end of each CRLF line;
        // trimming in the loop removes it.
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Kept 1-based so that errorLine counts lines as an editor does.
            m_line = int(i) + 1;
            readLine(lines.at(i).trimmed());
        }
        // The text may end without a blank line after the last entry; this closes it.
        finishEntry();
    }

private:
    // The field that a continuation line appends to. Ignored stands for msgstr[n] with n above 0,
    // whose strings are parsed for errors but kept nowhere.
    enum class Field { None, Context, Source, Plural, Translation, Ignored };

    // An optional that is set, even to an empty string, marks its keyword as seen, and the order
    // checks in readKeyword rely on this.
    struct Pending {
        QStringList references;
        bool fuzzy = false;
        std::optional<QByteArray> context, source, plural, translation;
        // Plural and translation are not checked because readKeyword refuses both unless a source
        // is already set.
        bool empty() const { return !context && !source && references.isEmpty() && !fuzzy; }
    };

    void readLine(const QByteArray& line)
    {
        if (line.isEmpty()) {
            finishEntry();
        } else if (line.startsWith('#')) {
            // A comment after a translation belongs to the next entry, so the current one is
            // closed first.
            if (m_entry.translation)
                finishEntry();
            readComment(line);
        } else if (line.startsWith('"')) {
            // A quoted line at the start, after a comment or after a closed entry has no field to
            // join.
            if (m_field == Field::None)
                return fail(QStringLiteral("a string that continues nothing"));
            std::optional<QByteArray> value = parseString(line, 0);
            if (!value)
                return;
            // Continuations of msgstr[n] are still parsed, so bad escapes are reported, but
            // fieldTarget gives them no buffer.
            if (QByteArray* target = fieldTarget())
                target->append(*value);
        } else {
            readKeyword(line);
        }
    }

    // Only references and the fuzzy flag are kept. Every comment also ends the current field, so a
    // quoted line right after it fails as continuing nothing.
    void readComment(const QByteArray& line)
    {
        if (line.startsWith("#:")) {
            // simplified() folds runs of blanks, so the split yields no empty tokens except the
            // single one from an empty "#:" line, which is skipped.
            const QList<QByteArray> tokens = line.mid(2).simplified().split(' ');
            for (const QByteArray& token : tokens)
                if (!token.isEmpty())
                    m_entry.references.append(QString::fromUtf8(token));
        } else if (line.startsWith("#,")) {
            const QList<QByteArray> flags = line.mid(2).split(',');
            for (const QByteArray& flag : flags)
                if (flag.trimmed() == "fuzzy")
                    m_entry.fuzzy = true;
        }
        // Translator, extracted, previous ("#|") and obsolete ("#~") comments carry nothing we use.
        m_field = Field::None;
    }

    void readKeyword(const QByteArray& line)
    {
        qsizetype end = 0;
        // The keyword runs to the first character that cannot be part of one; brackets are
        // included so msgstr[1] reads as one word. For 'msgstr[1] "x"', end is 9.
        while (end < line.size() && (isalnum(uchar(line[end])) || line[end] == '_' || line[end] == '[' || line[end] == ']'))
            ++end;
        const QByteArray keyword = line.left(end);
        Field field = Field::None;
        // msgstr[0] of a plural entry is taken as its translation; every other index becomes
        // Ignored.
        if (keyword == "msgctxt")
            field = Field::Context;
        else if (keyword == "msgid")
            field = Field::Source;
        else if (keyword == "msgid_plural")
            field = Field::Plural;
        else if (keyword == "msgstr" || keyword == "msgstr[0]")
            field = Field::Translation;
        else if (keyword.startsWith("msgstr[") && keyword.endsWith(']'))
            field = Field::Ignored;
        else
            return fail(QStringLiteral("unknown keyword"));

        // A context or source after a complete entry starts the next entry.
        if ((field == Field::Context || field == Field::Source) && m_entry.translation)
            finishEntry();

        // Each check refuses a keyword that would overwrite a string already read or come before
        // what it must follow, for example a second msgid before any msgstr.
        switch (field) {
        case Field::Context:
            // msgctxt must be the first keyword of an entry.
            if (m_entry.context || m_entry.source)
                return fail(QStringLiteral("msgctxt out of place"));
            break;
        case Field::Source:
            if (m_entry.source)
                return fail(QStringLiteral("msgid without msgstr"));
            break;
        case Field::Plural:
            // msgid_plural comes once, after msgid and before any msgstr.
            if (!m_entry.source || m_entry.plural || m_entry.translation)
                return fail(QStringLiteral("msgid_plural out of place"));
            break;
        case Field::Translation:
            // msgstr and msgstr[0] share one slot, so having both in one entry also fails here.
            if (!m_entry.source || m_entry.translation)
                return fail(QStringLiteral("msgstr out of place"));
            break;
        case Field::Ignored:
            // Other plural forms need msgid_plural.
            if (!m_entry.source || !m_entry.plural)
                return fail(QStringLiteral("msgstr[n] out of place"));
            break;
        case Field::None:
            break;
        }

        // The field becomes current only after its string parses; if it does not, fail has already
        // dropped the entry.
        std::optional<QByteArray> value = parseString(line, end);
        if (!value)
            return;
        m_field = field;
        // create makes the optional exist even for an empty string, so msgstr "" still marks the
        // entry as having a translation.
        if (QByteArray* target = fieldTarget(true))
            *target = *value;
    }

    // Returns the buffer of the current field, or null for Ignored and None; with create it first
    // makes an unset field exist.
    QByteArray* fieldTarget(bool create = false)
    {
        std::optional<QByteArray>* slot = nullptr;
        switch (m_field) {
        case Field::Context:
            slot = &m_entry.context;
            break;
        case Field::Source:
            slot = &m_entry.source;
            break;
        case Field::Plural:
            slot = &m_entry.plural;
            break;
        case Field::Translation:
            slot = &m_entry.translation;
            break;
        case Field::Ignored:
        case Field::None:
            return nullptr;
        }
        if (create && !*slot)
            slot->emplace();
        return *slot ? &**slot : nullptr;
    }

    // The quoted string starting after position from (blanks allowed before and after it).
    std::optional<QByteArray> parseString(const QByteArray& line, qsizetype from)
    {
        qsizetype i = from;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] != '"') {
            fail(QStringLiteral("a quoted string expected"));
            return std::nullopt;
        }
        ++i;
        QByteArray out;
        while (i < line.size() && line[i] != '"') {
            const char c = line[i++];
            if (c != '\\') {
                out.append(c);
                continue;
            }
            // A backslash at the end of the line leaves the loop, and the check below reports the
            // string as unterminated.
            if (i >= line.size())
                break;
            const char e = line[i++];
            switch (e) {
            case 'n':
                out.append('\n');
                break;
            case 't':
                out.append('\t');
                break;
            case 'r':
                out.append('\r');
                break;
            case 'a':
                out.append('\a');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'v':
                out.append('\v');
                break;
            case '\\':
            case '"':
            case '\'':
            case '?':
                out.append(e);
                break;
            case 'x': {
                int value = 0, digits = 0;
                while (i < line.size() && isxdigit(uchar(line[i])) && digits < 2) {
                    // Each hex digit is converted on its own; two digits keep the value at 255 or
                    // below.
                    value = value * 16 + QByteArray(1, line[i++]).toInt(nullptr, 16);
                    ++digits;
                }
                if (digits == 0) {
                    fail(QStringLiteral("bad escape"));
                    return std::nullopt;
                }
                out.append(char(value));
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0', digits = 1;
                    while (i < line.size() && line[i] >= '0' && line[i] <= '7' && digits < 3) {
                        value = value * 8 + (line[i++] - '0');
                        ++digits;
                    }
                    // Three octal digits can reach 0777 (511); the mask keeps the low byte, so
                    // \777 gives 0xFF.
                    out.append(char(value & 0xFF));
                } else {
                    fail(QStringLiteral("bad escape"));
                    return std::nullopt;
                }
            }
        }
        if (i >= line.size()) {
            fail(QStringLiteral("unterminated string"));
            return std::nullopt;
        }
        ++i;  // closing quote
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        // Only blanks may follow the closing quote; for example, a comment after the string on the
        // same line fails the line.
        if (i != line.size()) {
            fail(QStringLiteral("text after a string"));
            return std::nullopt;
        }
        return out;
    }

    // Decodes one string at once; any invalid UTF-8 sequence is reported, and the caller drops the
    // entry.
    std::optional<QString> decode(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError()) {
            fail(QStringLiteral("text that is not UTF-8"));
            return std::nullopt;
        }
        return text;
    }

    void finishEntry()
    {
        // The pending entry is moved out and reset before any check, so every return below leaves
        // the reader ready for the next entry.
        const Pending entry = std::move(m_entry);
        m_entry = Pending();
        m_field = Field::None;
        if (entry.empty())
            return;
        // An entry made only of comments is dropped without an error; a context without a source
        // is reported.
        if (!entry.source) {
            if (entry.context)
                fail(QStringLiteral("msgctxt without msgid"));
            return;  // comments alone
        }
        if (!entry.translation) {
            fail(QStringLiteral("msgid without msgstr"));
            return;
        }
        PoCatalog::Entry out;
        out.references = entry.references;
        out.fuzzy = entry.fuzzy;
        // An absent context decodes as empty, so an Entry cannot tell msgctxt "" from none; only
        // the header test below still looks at the raw optional.
        const std::optional<QString> context = decode(entry.context.value_or(QByteArray()));
        const std::optional<QString> source = decode(*entry.source);
        const std::optional<QString> translation = decode(*entry.translation);
        if (!context || !source || !translation)
            return;
        // For a header line "Language: de", the text after the nine-character prefix trims to
        // "de"; a later Language line overwrites an earlier one.
        if (source->isEmpty() && !entry.context) {
            // The header entry: only the language it names is kept.
            for (const QString& field : translation->split(QLatin1Char('\n')))
                if (field.startsWith(QLatin1String("Language:")))
                    m_catalogue.m_language = field.mid(9).trimmed();
            return;
        }
        out.context = *context;
        out.source = *source;
        out.translation = *translation;
        m_catalogue.add(std::move(out));
    }

    void fail(const QString& message)
    {
        // The catalogue keeps only the first error, but every call still drops the entry being
        // read.
        m_catalogue.fail(m_line, message);
        // The entry being read is unreliable: drop it and resume at the next entry.
        m_entry = Pending();
        m_field = Field::None;
    }

    PoCatalog& m_catalogue;
    Pending m_entry;
    Field m_field = Field::None;
    // The current line for error reports; the final finishEntry after the loop reports against the
    // last line.
    int m_line = 0;
};

// Reading never throws; damage shows only through isDamaged(), errorLine() and errorString().
PoCatalog PoCatalog::fromData(const QByteArray& data)
{
    PoCatalog catalogue;
    PoReader(catalogue).read(data);
    return catalogue;
}

// An unopenable file gives an empty, undamaged catalogue; readable tells it apart from a readable
// file with no entries.
PoCatalog PoCatalog::fromFile(const QString& path, bool* readable)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = ok;
    if (!ok)
        return PoCatalog();
    return fromData(file.readAll());
}

void PoCatalog::add(Entry entry)
{
    // Taken before the append, so it is the entry's position in m_entries.
    const qsizetype index = m_entries.size();
    // A repeated identifier is a fault of the catalogue; the first entry wins.
    QStringList identifiers = entry.context.isEmpty() ? entry.references : QStringList{entry.context};
    // The identifiers are the context or, when that is empty, every reference. Each is stored
    // lower-cased, so "a.pas:10" and "A.PAS:10" map to one key.
    for (const QString& identifier : std::as_const(identifiers))
        if (!m_byIdentifier.contains(identifier.toLower()))
            m_byIdentifier.insert(identifier.toLower(), index);
    // Only usable translations are found by their source text; the first one wins.
    if (!entry.fuzzy && !entry.translation.isEmpty() && !m_bySource.contains(entry.source))
        m_bySource.insert(entry.source, index);
    // Every entry is kept, fuzzy and untranslated ones included, so entries() shows the whole
    // catalogue.
    m_entries.append(std::move(entry));
}

void PoCatalog::fail(int line, const QString& message)
{
    // Later errors are ignored, so errorLine and errorString describe the earliest one.
    if (m_damaged)
        return;
    m_damaged = true;
    m_errorLine = line;
    m_errorString = message;
}

QString PoCatalog::translateIdentifier(const QString& identifier) const
{
    // A fuzzy or untranslated entry keeps its identifier, so it hides later entries with the same
    // identifier and itself translates to nothing.
    const auto it = m_byIdentifier.constFind(identifier.toLower());
    if (it == m_byIdentifier.constEnd())
        return QString();
    const Entry& entry = m_entries.at(*it);
    return entry.fuzzy ? QString() : entry.translation;
}

QString PoCatalog::translateSource(const QString& source) const
{
    // An empty source is never looked up, so an entry with a context and an empty msgid cannot be
    // found by source text.
    if (source.isEmpty())
        return QString();
    const auto it = m_bySource.constFind(source);
    // m_bySource holds only non-fuzzy entries with a non-empty translation, so every hit here is
    // usable.
    return it == m_bySource.constEnd() ? QString() : m_entries.at(*it).translation;
}

QString PoCatalog::translate(const QString& identifier, const QString& source) const
{
    // The identifier wins. The source text is tried only when the identifier gives nothing, for
    // example when its entry is fuzzy.
    const QString byIdentifier = translateIdentifier(identifier);
    return byIdentifier.isEmpty() ? translateSource(source) : byIdentifier;
}
