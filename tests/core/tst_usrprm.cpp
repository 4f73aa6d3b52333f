// The rights bit set: bit access, the stored hexadecimal form, the stream form, the Admin preset.
#include "core/usrprm.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QTest>

namespace {
TUsrPrm userRightsFrom(const QString& hex)
{
    TUsrPrm rights(UserRightsByteCount);
    rights.FromHex(hex);
    return rights;
}

QByteArray bytesOf(const TUsrPrm& rights)
{
    QBuffer stream;
    rights.SaveToStream(stream);
    return stream.data();
}
}  // namespace

class TestUsrPrm : public QObject {
    Q_OBJECT

private slots:
    void freshSetHoldsNoRight();
    void getPrm_data();
    void getPrm();
    void setPrm_data();
    void setPrm();
    void setBit_data();
    void setBit();
    void setByte_data();
    void setByte();
    void setFirstByteFull();
    void fromHex_data();
    void fromHex();
    void fromHexRejectsNonHexPair_data();
    void fromHexRejectsNonHexPair();
    void saveToStreamReplacesContentAndRewinds();
    void loadFromStream_data();
    void loadFromStream();
    void adminPreset();
    void adminPresetOverridesStoredRights();
    void adminPresetOnSmallerSet();
    void rightFieldName_data();
    void rightFieldName();
    void globalSets();
};

void TestUsrPrm::freshSetHoldsNoRight()
{
    // A new user set has six bytes and all 48 rights clear. Indexes just outside the set on either
    // side (48 and -1) read as false and do not fail.
    const TUsrPrm rights(UserRightsByteCount);
    QCOMPARE(rights.ByteCount(), 6);
    for (int n = 0; n < 48; ++n)
        QVERIFY2(!rights.GetPrm(n), qPrintable(QString::number(n)));
    QVERIFY(!rights.GetPrm(48));
    QVERIFY(!rights.GetPrm(-1));
    // AsHex writes two digits per byte, so six bytes give twelve characters.
    QCOMPARE(rights.AsHex(), QStringLiteral("000000000000"));
}

// The rows fix the numbering: right n is bit n%8 of byte n/8. Hex pairs are written byte 0 first,
// and each pair is that byte's value, so "000100000000" sets only byte 1 to 0x01, which is right
// 8.
void TestUsrPrm::getPrm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("expected");

    QTest::newRow("fresh: 47 unused bit") << "000000000000" << 47 << false;
    QTest::newRow("bit 47 set") << "000000000080" << 47 << true;
    QTest::newRow("all set: 48 beyond the set") << "FFFFFFFFFFFF" << 48 << false;
    QTest::newRow("all set: -1") << "FFFFFFFFFFFF" << -1 << false;
    // C++ division truncates, so -1/8 and -9/8 give 0 and -1 and -8/8 gives -1. With every bit
    // set, none of these negative indexes may read as true.
    QTest::newRow("all set: -8") << "FFFFFFFFFFFF" << -8 << false;
    QTest::newRow("all set: -9") << "FFFFFFFFFFFF" << -9 << false;
    QTest::newRow("right 0 is bit 0 of byte 0") << "010000000000" << 0 << true;
    QTest::newRow("right 7 is bit 7 of byte 0") << "800000000000" << 7 << true;
    QTest::newRow("right 8 is bit 0 of byte 1") << "000100000000" << 8 << true;
    QTest::newRow("right 8 not in byte 0") << "FF0000000000" << 8 << false;
    QTest::newRow("right 24 is bit 0 of byte 3") << "000000010000" << 24 << true;
    // 46 = 5*8 + 6, so the right is bit 6 of byte 5, written as the pair 40 at the end.
    QTest::newRow("right 46 is bit 6 of byte 5") << "000000000040" << 46 << true;
}

void TestUsrPrm::getPrm()
{
    QFETCH(QString, stored);
    QFETCH(int, n);
    QFETCH(bool, expected);
    QCOMPARE(userRightsFrom(stored).GetPrm(n), expected);
}

// SetPrm returns whether the index was in range, and a refused call must leave the hex unchanged.
// In "clear 8 only", clearing touches one bit: byte 1 goes from FF to FE and the other bytes stay
// FF.
void TestUsrPrm::setPrm_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("set 0") << "000000000000" << 0 << true << true << "010000000000";
    // 13 = 1*8 + 5, so bit 5 of byte 1 is 0x20, hence "002000000000".
    QTest::newRow("set 13") << "000000000000" << 13 << true << true << "002000000000";
    QTest::newRow("set 47") << "000000000000" << 47 << true << true << "000000000080";
    QTest::newRow("clear 8 only") << "FFFFFFFFFFFF" << 8 << false << true << "FFFEFFFFFFFF";
    QTest::newRow("set again is no change") << "010000000000" << 0 << true << true << "010000000000";
    QTest::newRow("48 refused") << "000000000000" << 48 << true << false << "000000000000";
    QTest::newRow("-1 refused") << "FFFFFFFFFFFF" << -1 << false << false << "FFFFFFFFFFFF";
    QTest::newRow("-8 refused") << "FFFFFFFFFFFF" << -8 << false << false << "FFFFFFFFFFFF";
}

void TestUsrPrm::setPrm()
{
    QFETCH(QString, before);
    QFETCH(int, n);
    QFETCH(bool, value);
    QFETCH(bool, accepted);
    QFETCH(QString, after);

    TUsrPrm rights = userRightsFrom(before);
    QCOMPARE(rights.SetPrm(n, value), accepted);
    QCOMPARE(rights.AsHex(), after);
    // Read-back is checked only for accepted indexes, because an out-of-range index reads false
    // whatever value was passed.
    if (accepted)
        QCOMPARE(rights.GetPrm(n), value);
}

// SetBit addresses a byte index and a bit 0..7 directly. Bit 8 is refused rather than spilling
// into the next byte.
void TestUsrPrm::setBit_data()
{
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("byte 0 bit 0") << 0 << 0 << true << "010000000000";
    QTest::newRow("byte 5 bit 7") << 5 << 7 << true << "000000000080";
    QTest::newRow("bit 8") << 0 << 8 << false << "000000000000";
    QTest::newRow("bit -1") << 0 << -1 << false << "000000000000";
    QTest::newRow("byte 6") << 6 << 0 << false << "000000000000";
    QTest::newRow("byte -1") << -1 << 0 << false << "000000000000";
}

void TestUsrPrm::setBit()
{
    QFETCH(int, byteIndex);
    QFETCH(int, bit);
    QFETCH(bool, accepted);
    QFETCH(QString, after);

    TUsrPrm rights(UserRightsByteCount);
    QCOMPARE(rights.SetBit(byteIndex, bit, true), accepted);
    QCOMPARE(rights.AsHex(), after);
    // A refused position also reads false, so the accepted flag serves as the expected read-back
    // value too.
    QCOMPARE(rights.GetBit(byteIndex, bit), accepted);
    if (accepted) {
        // Clearing the same bit must restore all zeros, which shows that set and clear touch only
        // that one position.
        QVERIFY(rights.SetBit(byteIndex, bit, false));
        QCOMPARE(rights.AsHex(), QStringLiteral("000000000000"));
    }
}

// SetByte replaces a whole byte. Index 6 is one past the last byte of a six-byte user set.
void TestUsrPrm::setByte_data()
{
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("byte 0") << 0 << 0xA5 << true << "A50000000000";
    QTest::newRow("byte 5") << 5 << 0x0F << true << "00000000000F";
    QTest::newRow("byte 6 refused") << 6 << 0xFF << false << "000000000000";
    QTest::newRow("byte -1 refused") << -1 << 0xFF << false << "000000000000";
}

void TestUsrPrm::setByte()
{
    QFETCH(int, byteIndex);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    QFETCH(QString, after);

    TUsrPrm rights(UserRightsByteCount);
    QCOMPARE(rights.SetByte(byteIndex, quint8(value)), accepted);
    QCOMPARE(rights.AsHex(), after);
}

// SetFirstByteFull sets byte 0 to 0xFF and keeps the other bytes, here byte 1's 0x01.
void TestUsrPrm::setFirstByteFull()
{
    TUsrPrm rights = userRightsFrom("000100000000");
    rights.SetFirstByteFull();
    QCOMPARE(rights.AsHex(), QStringLiteral("FF0100000000"));

    // The warehouse operation set has one byte, so all eight of its rights become set and right 8
    // falls outside it.
    TUsrPrm operations(WarehouseOpRightsByteCount);
    operations.SetFirstByteFull();
    QCOMPARE(operations.AsHex(), QStringLiteral("FF"));
    for (int bit = 0; bit < 8; ++bit)
        QVERIFY(operations.GetPrm(bit));
    QVERIFY(!operations.GetPrm(8));
}

// The rows give FromHex's length rules. Odd-length text, including a single digit, clears the
// whole set without checking the digits. Shorter even text fills the leading bytes and zeroes the
// rest. Pairs beyond the set are dropped. Lower case is accepted, and AsHex writes upper case.
void TestUsrPrm::fromHex_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    // Most rows start from a fully set value, so any clearing shows in the result.
    QTest::newRow("odd length clears all") << "FFFFFFFFFFFF"
                                           << "FFFFFFFFFFF"
                                           << "000000000000";
    QTest::newRow("one digit clears all") << "FFFFFFFFFFFF"
                                          << "F"
                                          << "000000000000";
    QTest::newRow("odd length is not checked for digits") << "FFFFFFFFFFFF"
                                                          << "XYZ"
                                                          << "000000000000";
    QTest::newRow("empty clears all") << "FFFFFFFFFFFF"
                                      << ""
                                      << "000000000000";
    QTest::newRow("two digits: byte 0 only") << "FFFFFFFFFFFF"
                                             << "FF"
                                             << "FF0000000000";
    QTest::newRow("shorter text clears the rest") << "FFFFFFFFFFFF"
                                                  << "0102"
                                                  << "010200000000";
    QTest::newRow("full text") << "000000000000"
                               << "FFFFB9C47F88"
                               << "FFFFB9C47F88";
    QTest::newRow("digits beyond the set ignored") << "000000000000"
                                                   << "0102030405060708"
                                                   << "010203040506";
    QTest::newRow("lower case digits") << "000000000000"
                                       << "ab00cd0000ef"
                                       << "AB00CD0000EF";
}

void TestUsrPrm::fromHex()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, after);

    TUsrPrm rights = userRightsFrom(before);
    rights.FromHex(text);
    QCOMPARE(rights.AsHex(), after);
}

// A pair holding any non-hex character raises EConvertError. This holds even for a pair past the
// end of the set, which would otherwise be ignored.
void TestUsrPrm::fromHexRejectsNonHexPair_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("first pair") << "GG0000000000";
    QTest::newRow("low digit") << "0G";
    QTest::newRow("high digit") << "G0";
    QTest::newRow("last pair") << "0000000000X1";
    QTest::newRow("space") << "00 0";
    QTest::newRow("sign") << "-1";
    // The Cyrillic letters that look like Latin A are not hex digits.
    QTest::newRow("cyrillic") << "FFАА";
    QTest::newRow("pair beyond the set") << "00000000000000ZZ";
}

void TestUsrPrm::fromHexRejectsNonHexPair()
{
    QFETCH(QString, text);

    // After the throw the set must still hold its old contents, even when the bad pair comes after
    // valid ones, as in "last pair".
    TUsrPrm rights = userRightsFrom("0102030405FF");
    QVERIFY_THROWS_EXCEPTION(EConvertError, rights.FromHex(text));
    QCOMPARE(rights.AsHex(), QStringLiteral("0102030405FF"));
}

// SaveToStream replaces earlier content: the buffer ends at exactly six bytes with its position
// back at 0, so a following read starts at the saved data.
void TestUsrPrm::saveToStreamReplacesContentAndRewinds()
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("leftover content longer than the set");
    // The position is past 6 here, so the later pos() of 0 can only come from the save rewinding
    // the buffer.
    QVERIFY(stream.pos() > 6);

    userRightsFrom("FFFFB9C47F88").SaveToStream(stream);
    QCOMPARE(stream.pos(), 0);
    QCOMPARE(stream.size(), 6);
    QCOMPARE(stream.data(), QByteArray::fromHex("FFFFB9C47F88"));
}

// LoadFromStream follows FromHex's length handling: bytes missing from the stream are cleared and
// extra bytes are ignored.
void TestUsrPrm::loadFromStream_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("after");

    QTest::newRow("empty stream clears") << QByteArray() << "000000000000";
    QTest::newRow("short stream clears the rest") << QByteArray::fromHex("0A0B") << "0A0B00000000";
    QTest::newRow("exact size") << QByteArray::fromHex("010203040506") << "010203040506";
    QTest::newRow("longer stream: first bytes") << QByteArray::fromHex("0102030405060708") << "010203040506";
}

void TestUsrPrm::loadFromStream()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, after);

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write(content);  // left at the end: loading must read from position 0
    // Starting from a fully set value makes the cleared bytes show up as zeros.
    TUsrPrm rights = userRightsFrom("FFFFFFFFFFFF");
    rights.LoadFromStream(stream);
    QCOMPARE(rights.AsHex(), after);
}

// The loop checks each of UserRightCount rights against the withheld list, cross-checking the hex
// form from the other side.
void TestUsrPrm::adminPreset()
{
    TUsrPrm rights(UserRightsByteCount);
    SetAdminRights(rights);
    QCOMPARE(rights.AsHex(), QStringLiteral("FFFFB9C47F88"));
    QCOMPARE(bytesOf(rights), QByteArray("\xFF\xFF\xB9\xC4\x7F\x88", 6));

    // Each right listed here must be clear after SetAdminRights, and every other right below
    // UserRightCount must be set.
    const QList<int> withheld{17, 18, 22, 24, 25, 27, 28, 29, 39, 40, 41, 42, 44, 45, 46};
    for (int n = 0; n < UserRightCount; ++n)
        QVERIFY2(rights.GetPrm(n) == !withheld.contains(n), qPrintable(QString::number(n)));
}

// The preset replaces the stored bits rather than adding to them: byte 5 goes from FF to 88, so
// bits are cleared as well as set.
void TestUsrPrm::adminPresetOverridesStoredRights()
{
    TUsrPrm rights = userRightsFrom("00FF00FF00FF");
    SetAdminRights(rights);
    QCOMPARE(rights.AsHex(), QStringLiteral("FFFFB9C47F88"));
}

// On a one-byte set only the preset's first byte applies, giving FF, and the shorter set causes no
// failure.
void TestUsrPrm::adminPresetOnSmallerSet()
{
    TUsrPrm operations(WarehouseOpRightsByteCount);
    SetAdminRights(operations);
    QCOMPARE(operations.AsHex(), QStringLiteral("FF"));
}

// RightFieldName appends the plain decimal index to "prm" with no padding, so 10 gives "prm10".
void TestUsrPrm::rightFieldName_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0 << "prm0";
    QTest::newRow("2") << 2 << "prm2";
    QTest::newRow("10") << 10 << "prm10";
}

void TestUsrPrm::rightFieldName()
{
    QFETCH(int, n);
    QFETCH(QString, name);
    QCOMPARE(RightFieldName(n), name);
}

// The all-zero check expects nothing earlier in this run to have changed the global. The test
// clears it again at the end.
void TestUsrPrm::globalSets()
{
    QCOMPARE(CurrentUserRights->ByteCount(), 6);
    QCOMPARE(WarehouseOpRights->ByteCount(), 1);
    QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("000000000000"));
    // Comparing addresses through &* shows the two globals are separate objects.
    QVERIFY(&*CurrentUserRights != &*WarehouseOpRights);

    // Every use reaches the same set.
    CurrentUserRights->FromHex("0100");
    // FromHex("0100") sets byte 0 to 0x01 and zeroes the other five bytes, following the
    // shorter-text rule.
    QVERIFY(CurrentUserRights->GetPrm(0));
    QCOMPARE((*CurrentUserRights).AsHex(), QStringLiteral("010000000000"));
    // Clear zeroes every bit, so the shared set is back as the test found it.
    CurrentUserRights->Clear();
    QVERIFY(!CurrentUserRights->GetPrm(0));
}

// No application object is created; the tests use only QBuffer and the rights code.
QTEST_APPLESS_MAIN(TestUsrPrm)
#include "tst_usrprm.moc"
