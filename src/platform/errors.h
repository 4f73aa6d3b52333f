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

// A text that cannot be converted to the value it should hold (a bad number, a bad hexadecimal pair).
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
};

// An error reported by the database engine, with the engine's result code.
class EDatabaseError : public EAppError {
public:
    EDatabaseError(QString message, int code) : EAppError(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};
