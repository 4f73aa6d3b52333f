#pragma once
// The program's exception hierarchy: every error the program raises derives from EAppError;
// a silent abort (stop an operation without a message) is its own type, swallowed by the
// dataset layer and the event loop.
#include <QString>
#include <exception>

class EAppError : public std::exception {
public:
    explicit EAppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Stops the current operation without any message.
class EAbort : public EAppError {
public:
    EAbort() : EAppError(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// What kind of failure a database error is, whichever engine reported it: each driver maps its
// own codes onto these kinds, and the user is told by kind, in the program's words.
enum class TDbErrorKind {
    Program,  // raised by the program itself, in its own words
    Busy,  // another session holds the data longer than a statement waits for it
    Full,  // no room left for the database (its disk, or the database's own limit)
    ReadOnly,  // the database, its folder or its share may not be written
    IoError,  // the file could not be read or written (a disk or network share gone)
    CantOpen,  // the file could not be opened (moved, deleted, its share disconnected)
    Damaged,  // the file is damaged or is not a database
    Refused,  // the data breaks a rule the database keeps (a unique value, a link)
    Other,  // any other failure of the engine
};

// A write that failed and was reported already (the user was told why): it ends the operation
// quietly, as the silent abort does, and tells a caller that asks that a write failed, and of
// what kind, rather than that a rule refused.
class EWriteFailed : public EAbort {
public:
    EWriteFailed(TDbErrorKind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}
    TDbErrorKind kind() const noexcept { return m_kind; }
    const QString& reason() const noexcept { return m_reason; }  // in the user's words

private:
    TDbErrorKind m_kind;
    QString m_reason;
};

// A text that cannot be converted to the value it should hold (a bad number, a bad hexadecimal pair).
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
};

// An error reported by the database engine (or raised by the program about the database): the
// engine's result code and own message, which the user never reads (see dbbusy.h), and its kind.
class EDatabaseError : public EAppError {
public:
    EDatabaseError(QString message, int code, TDbErrorKind kind = TDbErrorKind::Program)
        : EAppError(std::move(message)), m_code(code), m_kind(kind)
    {}
    int code() const noexcept { return m_code; }
    TDbErrorKind kind() const noexcept { return m_kind; }

private:
    int m_code;
    TDbErrorKind m_kind;
};
