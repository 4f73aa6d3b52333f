#pragma once
// The five default payment purposes (keys of DestPay or Null) and the form a user's own
// defaults are stored in (Usr.DfltDestPay): exactly 80 bytes, five records of 16 bytes in the
// order of the positions, each a variant record of the original platform: bytes 0-1 the type
// code (little-endian), bytes 2-7 unused, bytes 8-15 the value (an integer in its low bytes).
//
// Only numbers are ever read from those bytes. A record of a type that holds a reference
// (text, an object, an array) is never followed: a text type reads as a text (which the check
// of the defaults refuses), any other such type as Null.
#include <QByteArray>
#include <QVariant>
#include <array>

enum TDfltDestPayPos : int {
    ddpDvcPrt = 0,  // goods of a repair
    ddpDvcWrk = 1,  // works of a repair
    ddpSthPst = 2,  // warehouse postings
    ddpSthWOff = 3,  // warehouse write-offs
    ddpOther = 4,  // anything else; the default of every new money row
};

struct TDfltDestPayRec {
    static constexpr int Count = 5;
    std::array<QVariant, Count> Values;

    QVariant& operator[](int position) { return Values.at(size_t(position)); }
    const QVariant& operator[](int position) const { return Values.at(size_t(position)); }
    bool operator==(const TDfltDestPayRec& other) const;
};

namespace DfltDestPayStore {
inline constexpr int RecordSize = 16;
inline constexpr int Size = TDfltDestPayRec::Count * RecordSize;  // 80

// Type codes of a stored record.
enum : quint16 {
    vtEmpty = 0,
    vtNull = 1,
    vtSmallint = 2,
    vtInteger = 3,
    vtSingle = 4,
    vtDouble = 5,
    vtCurrency = 6,
    vtOleStr = 8,
    vtShortInt = 16,
    vtByte = 17,
    vtWord = 18,
    vtLongWord = 19,
    vtInt64 = 20,
    vtQWord = 21,
    vtString = 0x100,
    vtUString = 0x102,
};

// The 80 bytes of a record: Null as type 1, an integer as type 3 (type 20 beyond 32 bits).
// A value of another kind is stored as Null; the caller checks the record first.
QByteArray Encode(const TDfltDestPayRec& rec);
// The record the 80 bytes hold; false (record untouched) for any other size.
bool Decode(const QByteArray& bytes, TDfltDestPayRec& rec);
// The value of one 16-byte record.
QVariant DecodeValue(const char* record);
}  // namespace DfltDestPayStore
