/*
 * Gives each user right, by index, its display text. Most rights have their own text, while some
 * (3–6 and 36–38) are named after a report, and RightItemText builds the text from whichever the
 * table holds.
 */
#include "rightstexts.h"

const std::array<RightTextSource, UserRightCount>& RightTextSources()
{
    // Each entry is index, own text, report text, with exactly one of the two pointers set. The
    // static table is built on the first call and shared after that.
    static const std::array<RightTextSource, UserRightCount> sources{{
        {0, &frm_usrs::rs001, nullptr},  {1, &frm_usrs::rs002, nullptr},  {2, &frm_usrs::rs003, nullptr},
        {3, nullptr, &frm_prn::rs005},   {4, nullptr, &frm_prn::rs006},   {5, nullptr, &frm_prn::rs007},
        {6, nullptr, &frm_prn::rs008},   {7, &frm_usrs::rs005, nullptr},  {8, &frm_usrs::rs006, nullptr},
        {9, &frm_usrs::rs007, nullptr},  {10, &frm_usrs::rs008, nullptr}, {11, &frm_usrs::rs009, nullptr},
        {12, &frm_usrs::rs010, nullptr}, {13, &frm_usrs::rs011, nullptr}, {14, &frm_usrs::rs012, nullptr},
        {15, &frm_usrs::rs013, nullptr}, {16, &frm_usrs::rs014, nullptr}, {17, &frm_usrs::rs015, nullptr},
        {18, &frm_usrs::rs016, nullptr}, {19, &frm_usrs::rs017, nullptr}, {20, &frm_usrs::rs018, nullptr},
        {21, &frm_usrs::rs019, nullptr}, {22, &frm_usrs::rs020, nullptr}, {23, &frm_usrs::rs021, nullptr},
        {24, &frm_usrs::rs022, nullptr}, {25, &frm_usrs::rs023, nullptr}, {26, &frm_usrs::rs024, nullptr},
        {27, &frm_usrs::rs025, nullptr}, {28, &frm_usrs::rs026, nullptr}, {29, &frm_usrs::rs027, nullptr},
        {30, &frm_usrs::rs028, nullptr}, {31, &frm_usrs::rs029, nullptr}, {32, &frm_usrs::rs030, nullptr},
        {33, &frm_usrs::rs031, nullptr}, {34, &frm_usrs::rs032, nullptr}, {35, &frm_usrs::rs033, nullptr},
        {36, nullptr, &frm_prn::rs013},  {37, nullptr, &frm_prn::rs018},  {38, nullptr, &frm_prn::rs019},
        {39, &frm_usrs::rs034, nullptr}, {40, &frm_usrs::rs035, nullptr}, {41, &frm_usrs::rs036, nullptr},
        {42, &frm_usrs::rs037, nullptr}, {43, &frm_usrs::rs038, nullptr}, {44, &frm_usrs::rs041, nullptr},
        {45, &frm_usrs::rs042, nullptr}, {46, &frm_usrs::rs043, nullptr},
    }};
    return sources;
}

QString RightItemText(int n)
{
    // An index outside 0 to UserRightCount−1 gives an empty text.
    if (n < 0 || n >= UserRightCount)
        return {};
    const RightTextSource& source = RightTextSources()[n];
    if (source.text)
        return source.text->text();
    // A report right is named by its 1-based number, rs004, and the report's text in angle
    // brackets. For example, n = 3 gives "4", then rs004, then "<", frm_prn::rs005's text and ">".
    return QString::number(n + 1) + frm_usrs::rs004.text() + QLatin1Char('<') + source.report->text() + QLatin1Char('>');
}
