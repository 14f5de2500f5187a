/*
 * Maps a firmware version to its model by a linear search over a fixed table of inclusive ranges,
 * and lists the table's codes in table order. The ranges run without gaps from 1000 to 6999, so
 * only versions outside that span match nothing.
 */
#include "modeltable.h"

#include <array>

namespace {

struct Range {
    int first;
    int last;
    const char* code;
};

constexpr std::array<Range, 10> kRanges = {{
    {1000, 1999, "XTB0110"},
    {2000, 2999, "XTB0220"},
    {3000, 3199, "XTB0330"},
    {3200, 3399, "XTB0332"},
    {3400, 3599, "XTB0334"},
    {3600, 3799, "XTB0336"},
    {3800, 3999, "XTB0338"},
    {4000, 4999, "XTB0440"},
    {5000, 5999, "XTB0550"},
    {6000, 6999, "XTB0660"},
}};

}  // namespace

namespace modeltable {

bool modelForVersion(int firmwareVersion, ModelFolder* model) {
    for (const Range& range : kRanges) {
        if (firmwareVersion >= range.first && firmwareVersion <= range.last) {
            // e.g. version 5123 falls in 5000..5999, giving code "XTB0550" and listing path
            // "XTB0550/XTB0550.txt".
            const QString code = QString::fromLatin1(range.code);
            *model = ModelFolder{range.first, range.last, code,
                                 code + QLatin1Char('/') + code + QStringLiteral(".txt")};
            return true;
        }
    }
    return false;
}

QStringList modelCodes() {
    QStringList codes;
    for (const Range& range : kRanges) {
        codes << QString::fromLatin1(range.code);
    }
    return codes;
}

}  // namespace modeltable
