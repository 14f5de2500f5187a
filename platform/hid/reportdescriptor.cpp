/*
 * Parses a HID report descriptor item by item, keeping the current Report Size, Report Count and
 * Report ID globals (with a Push/Pop stack) and adding size times count bits to the report each
 * Input, Output or Feature item belongs to. Feature bits are also summed per top-level collection,
 * and each collection's longest feature report and the ids it holds are stored when it ends. After
 * the last item longestReport turns the per-id totals into byte lengths. Any limit or structure
 * error stops the parse with an invalid result whose lengths stay 0.
 */
#include "reportdescriptor.h"

#include <array>
#include <vector>

namespace hid {

namespace {

// The limits of the Linux HID core: a descriptor beyond them never gets a hidraw node.
constexpr quint32 kMaxReportSizeBits = 256;
constexpr quint32 kMaxReportCount = 12288;
constexpr quint32 kMaxReportId = 255;
constexpr qint64 kMaxReportBytes = 16384 - 1;  // buffer of 16 KiB including the id byte
constexpr int kGlobalStackDepth = 4;

constexpr quint8 kLongItemPrefix = 0xFE;

enum ItemType { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag { Input = 0x8, Output = 0x9, Collection = 0xA, Feature = 0xB, EndCollection = 0xC };

enum GlobalTag { ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA, Pop = 0xB };

enum Kind { KindInput, KindOutput, KindFeature, KindCount };

struct Globals {
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

// Longest report in bytes over all ids that have data: bits rounded up to bytes plus one id byte.
// For 12 bits, (12+7)/8 = 2, plus 1 gives 3; ids with 0 bits are not counted, so a kind with no
// reports gives 0.
int longestReport(const std::array<qint64, kMaxReportId + 1>& bits) {
    qint64 longest = 0;
    for (qint64 b : bits) {
        if (b > 0)
            longest = qMax(longest, (b + 7) / 8 + 1);
    }
    return int(longest);
}

}  // namespace

ReportDescriptor ReportDescriptor::parse(const QByteArray& descriptor) {
    ReportDescriptor result;
    // Returns a copy carrying the error and no collections; the three lengths are still 0 because
    // they are set only after the loop.
    auto fail = [&result](const QString& error) {
        result.m_error = error;
        result.m_collections.clear();
        return result;
    };
    if (descriptor.isEmpty())
        return fail(QStringLiteral("empty report descriptor"));

    // Data bits per report identifier, per kind of main item.
    std::array<std::array<qint64, kMaxReportId + 1>, KindCount> bits{};
    // The same for the feature reports of the top-level collection being read.
    std::array<qint64, kMaxReportId + 1> collectionFeatureBits{};
    Globals globals;
    std::vector<Globals> stack;
    int collectionDepth = 0;

    const auto* data = reinterpret_cast<const quint8*>(descriptor.constData());
    const int size = descriptor.size();
    int pos = 0;
    while (pos < size) {
        const quint8 prefix = data[pos];
        if (prefix == kLongItemPrefix) {
            // HID 1.11 defines no long item tag; skip it whole.
            if (size - pos < 3)
                return fail(QStringLiteral("truncated long item at offset %1").arg(pos));
            // A long item's second byte holds its data length and the third its tag, so the whole
            // item spans 3 + dataSize bytes.
            const int dataSize = data[pos + 1];
            if (size - pos - 3 < dataSize)
                return fail(QStringLiteral("long item at offset %1 runs past the end").arg(pos));
            pos += 3 + dataSize;
            continue;
        }

        // The low two bits give the data length, with 3 meaning 4 bytes: prefix 0x75 has 1 data
        // byte, type (0x75 >> 2) & 3 = 1 (global) and tag 0x75 >> 4 = 7 (Report Size).
        const int dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (size - pos - 1 < dataSize)
            return fail(QStringLiteral("item at offset %1 runs past the end").arg(pos));
        quint32 value = 0;
        // Data bytes are little-endian: 0x00 0x30 gives 0x3000 = 12288.
        for (int i = 0; i < dataSize; ++i)
            value |= quint32(data[pos + 1 + i]) << (8 * i);
        const int itemPos = pos;
        pos += 1 + dataSize;

        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == Main) {
            int kind = -1;
            switch (tag) {
                case Input:
                    kind = KindInput;
                    break;
                case Output:
                    kind = KindOutput;
                    break;
                case Feature:
                    kind = KindFeature;
                    break;
                case Collection:
                    // Only the opening of a top-level collection resets the per-collection sums;
                    // nested collections add into the same sums.
                    if (collectionDepth == 0)
                        collectionFeatureBits.fill(0);
                    ++collectionDepth;
                    break;
                case EndCollection:
                    if (collectionDepth == 0)
                        return fail(QStringLiteral("end collection without collection at offset %1")
                                        .arg(itemPos));
                    if (--collectionDepth == 0) {
                        TopLevelCollection ended;
                        ended.featureLength = longestReport(collectionFeatureBits);
                        for (quint32 id = 0; id <= kMaxReportId; ++id)
                            ended.featureIds[id] = collectionFeatureBits[id] > 0;
                        result.m_collections.push_back(ended);
                    }
                    break;
                default:
                    break;
            }
            if (kind >= 0) {
                const qint64 itemBits = qint64(globals.reportSize) * globals.reportCount;
                // A feature item outside every collection counts only toward the descriptor-wide
                // length.
                if (kind == KindFeature && collectionDepth > 0)
                    collectionFeatureBits[globals.reportId] += itemBits;
                qint64& reportBits = bits[kind][globals.reportId];
                reportBits += itemBits;
                // Checked per item, so a report that grows past the limit fails at the offset of
                // the item that crossed it; the 64-bit sum cannot overflow, since one item adds at
                // most 256 × 12288 bits.
                if (reportBits > kMaxReportBytes * 8)
                    return fail(QStringLiteral("report %1 is too long at offset %2")
                                    .arg(globals.reportId)
                                    .arg(itemPos));
            }
        } else if (type == Global) {
            switch (tag) {
                case ReportSize:
                    if (value > kMaxReportSizeBits)
                        return fail(QStringLiteral("report size %1 at offset %2 is too large")
                                        .arg(value)
                                        .arg(itemPos));
                    globals.reportSize = value;
                    break;
                case ReportId:
                    // Id 0 stays for descriptors that declare no ids, which is also the starting
                    // value of globals.reportId.
                    if (value == 0 || value > kMaxReportId)
                        return fail(QStringLiteral("invalid report id %1 at offset %2")
                                        .arg(value)
                                        .arg(itemPos));
                    globals.reportId = value;
                    break;
                case ReportCount:
                    if (value > kMaxReportCount)
                        return fail(QStringLiteral("report count %1 at offset %2 is too large")
                                        .arg(value)
                                        .arg(itemPos));
                    globals.reportCount = value;
                    break;
                case Push:
                    if (int(stack.size()) >= kGlobalStackDepth)
                        return fail(
                            QStringLiteral("push overflows the global item stack at offset %1")
                                .arg(itemPos));
                    stack.push_back(globals);
                    break;
                case Pop:
                    if (stack.empty())
                        return fail(QStringLiteral("pop without push at offset %1").arg(itemPos));
                    // Pop restores all three tracked globals at once, the report id included.
                    globals = stack.back();
                    stack.pop_back();
                    break;
                default:
                    break;
            }
        }
        // Local items and reserved item types carry nothing that changes report lengths.
    }
    // A descriptor that ends inside a collection is refused, so no collection's feature length is
    // left unrecorded.
    if (collectionDepth != 0)
        return fail(QStringLiteral("collection not ended at the end of the descriptor"));

    result.m_input = longestReport(bits[KindInput]);
    result.m_output = longestReport(bits[KindOutput]);
    result.m_feature = longestReport(bits[KindFeature]);
    return result;
}

int ReportDescriptor::featureReportByteLength(quint8 reportId) const {
    for (const TopLevelCollection& collection : m_collections) {
        // The first collection whose bitset holds the id wins; an id with no feature data in any
        // collection falls back to the descriptor-wide length.
        if (collection.featureIds[reportId])
            return collection.featureLength;
    }
    return m_feature;
}

}  // namespace hid
