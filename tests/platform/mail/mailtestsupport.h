/*
 * Runs the external helpers that mail tests need, all through QProcess. run() drives one-shot
 * commands, and Certificates uses it to have openssl make two CAs in a given directory, each
 * signing a leaf for localhost. SmtpTestServer starts the Python server script with a directory
 * and reads back what the script leaves there: events.jsonl and the files in mail/new.
 * MessageDecoder keeps one process of the same script running with --decode and exchanges one line
 * per message. Both long-running processes are asked to end by closing their standard input, and
 * the server's start must succeed before its files mean anything.
 */
#pragma once
// Test fixtures for mail: certificates made by `openssl req`, our aiosmtpd test server run with
// the system's Python, and the server's own reading of a delivered message.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace mailtest {

// Python with Debian's modules (aiosmtpd); the one on PATH may lack them.
inline const QString kPython = QStringLiteral("/usr/bin/python3");
// Must expand to a string literal, since it sits inside QStringLiteral; it is supplied at build
// time.
inline const QString kServerScript = QStringLiteral(MAIL_TEST_SERVER_SCRIPT);

// Starts the program, writes input and closes its standard input so that a program reading to the
// end does not wait forever, then waits up to 60 s. Returns true only for a normal exit with code
// 0; output is filled whenever the program finishes, even with a failing code, and standard error
// is logged only for a failing code.
inline bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        qWarning().noquote() << program << args.join(u' ') << process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A CA and a server certificate it signs for "localhost" (DNS name only, so that connecting
// to 127.0.0.1 fails the host check); a second CA and its certificate stay untrusted.
struct Certificates {
    // Paths of the PEM files that make() writes; each CA's key lands beside its certificate with
    // .key appended.
    QString caPem, leafPem, leafKey, otherCaPem, otherLeafPem, otherLeafKey;
    qint64 leafSerial = 4660;

    bool make(const QString& dir)
    {
        auto path = [&dir](const char* name) { return QDir(dir).filePath(QLatin1String(name)); };
        caPem = path("ca.pem");
        leafPem = path("leaf.pem");
        leafKey = path("leaf.key");
        otherCaPem = path("other-ca.pem");
        otherLeafPem = path("other-leaf.pem");
        otherLeafKey = path("other-leaf.key");
        // Shared req options: a new P-256 EC key, left unencrypted, valid for two days.
        const QStringList ec = {QStringLiteral("-newkey"),  QStringLiteral("ec"),
                                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                                QStringLiteral("-nodes"),   QStringLiteral("-days"),
                                QStringLiteral("2")};
        // Self-signed, with critical basicConstraints and keyUsage that make it a CA allowed to
        // sign certificates.
        auto makeCa = [&](const QString& pem, const QString& cn) {
            return run(QStringLiteral("openssl"),
                       QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                           QStringList{QStringLiteral("-keyout"), pem + QStringLiteral(".key"), QStringLiteral("-out"), pem,
                                       QStringLiteral("-subj"), QStringLiteral("/CN=") + cn, QStringLiteral("-addext"),
                                       QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                       QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        };
        // Signed by ca with the key at ca + .key; both leaves get leafSerial as their serial
        // number.
        auto makeLeaf = [&](const QString& ca, const QString& pem, const QString& key) {
            return run(QStringLiteral("openssl"),
                       QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                           QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), pem, QStringLiteral("-subj"),
                                       QStringLiteral("/O=Workshop Test/CN=localhost"), QStringLiteral("-set_serial"),
                                       QString::number(leafSerial), QStringLiteral("-CA"), ca, QStringLiteral("-CAkey"),
                                       ca + QStringLiteral(".key"), QStringLiteral("-addext"),
                                       QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-addext"),
                                       QStringLiteral("basicConstraints=critical,CA:FALSE"), QStringLiteral("-addext"),
                                       QStringLiteral("extendedKeyUsage=serverAuth")});
        };
        // Stops at the first failing call; each CA comes before its leaf because the leaf needs
        // the CA's key on disk.
        return makeCa(caPem, QStringLiteral("Workshop Test CA")) && makeLeaf(caPem, leafPem, leafKey) &&
               makeCa(otherCaPem, QStringLiteral("Stranger CA")) && makeLeaf(otherCaPem, otherLeafPem, otherLeafKey);
    }

    // What openssl itself says of a certificate ("-fingerprint -md5", "-subject_hash", ...).
    static QString x509(const QString& pem, const QStringList& what)
    {
        // The result of run is not checked, so a failed call gives empty or partial text, trimmed
        // of its final newline.
        QByteArray out;
        run(QStringLiteral("openssl"),
            QStringList{QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-in"), pem} + what, &out);
        return QString::fromUtf8(out).trimmed();
    }
};

// Our aiosmtpd script as a child process; it ends with the test (its standard input closes).
class SmtpTestServer {
public:
    explicit SmtpTestServer(const QString& dir) : m_dir(dir) {}
    ~SmtpTestServer() { stop(); }

    // Stops any earlier server, then requires the script's first line on standard output to be
    // ready; standard error goes to the test's own, and a start taking over 10 s or a wait over 20
    // s for output fails.
    bool start(const QStringList& args)
    {
        stop();
        m_process.setProgram(kPython);
        m_process.setArguments(QStringList{kServerScript, QStringLiteral("--dir"), m_dir} + args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // Loops because waitForReadyRead can wake on only part of a line.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(20000))
                return false;
        return m_process.readLine().trimmed() == "ready";
    }

    // A server still running 5 s after its input closes is killed.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Forgets the steps and messages seen so far.
    void clear()
    {
        QFile::remove(QDir(m_dir).filePath(QStringLiteral("events.jsonl")));
        for (const QString& file : messageFiles())
            QFile::remove(file);
    }

    // Reads one JSON object per line of events.jsonl; a line that does not parse becomes an empty
    // object, kept only when kind is empty. A missing file gives an empty list.
    QList<QJsonObject> events(const QString& kind = {}) const
    {
        QList<QJsonObject> result;
        QFile file(QDir(m_dir).filePath(QStringLiteral("events.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        while (!file.atEnd()) {
            const QJsonObject event = QJsonDocument::fromJson(file.readLine()).object();
            if (kind.isEmpty() || event.value(QLatin1String("event")).toString() == kind)
                result << event;
        }
        return result;
    }

    // Full paths of the regular files in mail/new; a missing folder yields none.
    QStringList messageFiles() const
    {
        QDir dir(QDir(m_dir).filePath(QStringLiteral("mail/new")));
        QStringList files;
        for (const QString& name : dir.entryList(QDir::Files))
            files << dir.filePath(name);
        return files;
    }

private:
    QString m_dir;
    QProcess m_process;
};

// Messages as Python's own e-mail package reads them: decoded headers, the text, any defects.
// One Python process serves every message of a test.
class MessageDecoder {
public:
    explicit MessageDecoder(const QString& scratchDir) : m_path(QDir(scratchDir).filePath(QStringLiteral("decode.eml"))) {}
    ~MessageDecoder()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

    // Writes the message to decode.eml, starts the decoder on first use or after it has exited,
    // sends the path as one line and takes one JSON line back. A failed write, a failed start or a
    // 20 s wait without a reply gives an empty object.
    QJsonObject decode(const QByteArray& message)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(message);
        file.close();
        if (m_process.state() == QProcess::NotRunning) {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(kPython, {kServerScript, QStringLiteral("--decode")});
            if (!m_process.waitForStarted(10000))
                return {};
        }
        // Requests and replies stay paired only because each call reads its reply before the next
        // request is sent.
        m_process.write(m_path.toUtf8() + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(20000))
                return {};
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

private:
    QString m_path;
    QProcess m_process;
};

// A file that cannot be opened reads as empty, just like an empty file.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace mailtest
