#pragma once
// The parts of a ".docx" file (a zip package), read and written in memory.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qm::office {

class DocxPackage {
public:
    // Limits against malformed or hostile files, far above what a letter or
    // a template holds: the size of one part and of all parts unpacked, and
    // the number of parts. They bound what a zip bomb can cost; how tightly
    // a part is packed is no sign of one (a merged letter's long repeated
    // table packs a thousandfold too).
    static constexpr qint64 kMaxPartBytes = 32LL * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxParts = 1000;

    static std::optional<DocxPackage> fromBytes(const QByteArray& zip, QString* error = nullptr);
    // The package as zip bytes, "[Content_Types].xml" first.
    QByteArray toBytes(QString* error = nullptr) const;

    bool has(const QString& name) const;
    QByteArray part(const QString& name) const;
    void setPart(const QString& name, const QByteArray& data);
    QStringList names() const;

private:
    std::vector<std::pair<QString, QByteArray>> m_parts;
};

} // namespace qm::office
