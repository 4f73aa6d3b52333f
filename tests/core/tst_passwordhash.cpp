// Stored passwords: salted PBKDF2 hashes that only the right password matches.
#include "core/passwordhash.h"

#include <QtTest>

class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    // HashPassword's result is four parts split on '$': the scheme name, the iteration count, a
    // base64 salt that decodes to 16 bytes, and a base64 hash that decodes to 32 bytes, which is
    // SHA-256's output size. The last check proves the clear password is never part of the stored
    // text.
    void storedForm()
    {
        const QString stored = HashPassword(QStringLiteral("секрет"));
        const QStringList parts = stored.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts[1], QStringLiteral("120000"));
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        QVERIFY(!stored.contains(QStringLiteral("секрет")));
    }

    void eachHashHasItsOwnSalt()
    {
        // The same password is hashed twice and the results differ, so each call draws its own
        // salt. Both results still verify, so VerifyPassword must take the salt from the stored
        // value.
        const QString a = HashPassword(QStringLiteral("pw"));
        const QString b = HashPassword(QStringLiteral("pw"));
        QVERIFY(a != b);
        QVERIFY(VerifyPassword(QStringLiteral("pw"), a));
        QVERIFY(VerifyPassword(QStringLiteral("pw"), b));
    }

    void verify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "Пароль1"
                              << "Пароль1" << true;
        QTest::newRow("other case") << "Пароль1"
                                    << "пароль1" << false;
        QTest::newRow("wrong") << "abc"
                               << "abd" << false;
        // An empty password is still hashed and compared. Only an empty attempt matches it, and
        // the next row shows that any other text fails.
        QTest::newRow("empty password, empty attempt") << ""
                                                       << "" << true;
        QTest::newRow("empty password, any attempt") << ""
                                                     << "x" << false;
        // A shorter attempt that is a prefix of the password fails, so the whole derived hash is
        // compared, not just part of it.
        QTest::newRow("prefix") << "abcdef"
                                << "abc" << false;
    }

    void verify()
    {
        QFETCH(QString, password);
        QFETCH(QString, attempt);
        QFETCH(bool, matches);
        QCOMPARE(VerifyPassword(attempt, HashPassword(password)), matches);
    }

    void knownVector_data()
    {
        // PBKDF2-HMAC-SHA256 of "password" with the salt "salt": RFC 7914's vector (1 iteration) and
        // the widely published one of 4096 iterations. Hashes stored by earlier builds keep matching.
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("hash");
        QTest::newRow("1 iteration") << 1
                                     << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 iterations") << 4096
                                         << QByteArray::fromHex(
                                                "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    }

    void knownVector()
    {
        QFETCH(int, iterations);
        QFETCH(QByteArray, hash);
        // The stored text is built by hand with the row's own count. VerifyPassword must therefore
        // use the count written in the value, not the count HashPassword writes. Changing one
        // letter's case must then fail.
        const QString stored = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                   .arg(iterations)
                                   .arg(QString::fromLatin1(QByteArray("salt").toBase64()), QString::fromLatin1(hash.toBase64()));
        QVERIFY(VerifyPassword(QStringLiteral("password"), stored));
        QVERIFY(!VerifyPassword(QStringLiteral("Password"), stored));
    }

    void storedValuesThatMatchNothing_data()
    {
        // Each row breaks the stored form in one way: a missing part, another scheme, a bad, zero
        // or huge count, bad base64, or an empty hash. Every one must match nothing.
        QTest::addColumn<QString>("stored");
        QTest::newRow("null") << QString();
        QTest::newRow("empty") << QString("");
        // The stored text equals the attempt used below, so a match here would mean plain text was
        // compared directly.
        QTest::newRow("plain text password") << "secret";
        QTest::newRow("other scheme") << "md5$1$c2FsdA==$AAAA";
        QTest::newRow("bad count") << "pbkdf2-sha256$x$c2FsdA==$AAAA";
        QTest::newRow("zero count") << "pbkdf2-sha256$0$c2FsdA==$AAAA";
        QTest::newRow("huge count") << "pbkdf2-sha256$2000000000$c2FsdA==$AAAA";
        QTest::newRow("bad base64") << "pbkdf2-sha256$1$!!!$AAAA";
        QTest::newRow("empty hash") << "pbkdf2-sha256$1$c2FsdA==$";
        QTest::newRow("missing part") << "pbkdf2-sha256$1$c2FsdA==";
    }

    void storedValuesThatMatchNothing()
    {
        QFETCH(QString, stored);
        // A null attempt is also refused against null and empty stored values. A user with no
        // stored password cannot sign in with no password.
        QVERIFY(!VerifyPassword(QString(), stored));
        QVERIFY(!VerifyPassword(QStringLiteral("secret"), stored));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
