#pragma once
// HID report descriptor parsing: the report lengths Windows derives from a descriptor in its
// capabilities (HIDP_CAPS), computed from the raw bytes a hidraw node hands out.

#include <QByteArray>
#include <QString>

#include <bitset>
#include <vector>

namespace hid {

// The result of parsing one report descriptor. Pure: no device involved.
class ReportDescriptor final {
public:
    // Parses a whole descriptor. On a malformed or truncated descriptor the result is not
    // valid and errorString() says why; nothing beyond descriptor.size() is ever read.
    static ReportDescriptor parse(const QByteArray& descriptor);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Longest report of each kind in bytes, as Windows counts them: the report's data bits
    // rounded up to whole bytes plus one byte for the report identifier (counted also when
    // the device uses no identifiers). 0 when the descriptor declares no report of that kind
    // or is not valid. Several top-level collections count as one.
    int inputReportByteLength() const { return m_input; }
    int outputReportByteLength() const { return m_output; }
    int featureReportByteLength() const { return m_feature; }

    // The longest feature report of the top-level collection that holds feature report
    // reportId, counted as above over that collection's items only: what Windows gives for
    // that collection's interface, since each top-level collection is an interface of its own
    // there. The first such collection counts. featureReportByteLength() when no top-level
    // collection holds that report.
    int featureReportByteLength(quint8 reportId) const;

private:
    struct TopLevelCollection {
        int featureLength = 0;
        std::bitset<256> featureIds;  // feature reports with data in this collection
    };

    QString m_error;
    int m_input = 0;
    int m_output = 0;
    int m_feature = 0;
    std::vector<TopLevelCollection> m_collections;
};

}  // namespace hid
