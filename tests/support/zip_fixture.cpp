/*
 * Builds zip archive bytes for tests. A real archive is written with libzip into a temporary
 * folder and its file is read back. Entry names pass through unchecked, and an entry marked as a
 * link gets Unix symbolic-link attributes. Any libzip failure throws std::runtime_error, and an
 * empty list goes straight to emptyZip.
 */
#include "support/zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace qm::test {

QByteArray makeZip(const std::vector<ZipEntry>& entries)
{
    // With no entries, libzip leaves no file behind, so the read below would fail.
    if (entries.empty())
        return emptyZip();
    // The folder and archive are removed when the function returns, which is after the bytes have
    // been read.
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.zip");
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error("zip_open failed");
    for (const ZipEntry& e : entries) {
        // The final 0 tells libzip not to free the buffer. The entry's bytes are only read at
        // zip_close, so they must outlive the loop, which the caller's vector ensures.
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (i < 0)
            throw std::runtime_error("zip_file_add failed");
        // The Unix mode sits in the upper 16 bits of the external attributes, and ZIP_OPSYS_UNIX
        // says to read them that way. S_IFLNK | 0777 marks a link with full permissions.
        if (e.link)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The archive file is only written here, so it cannot be read back before this call.
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close failed");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("archive not written");
    return f.readAll();
}

QByteArray emptyZip()
{
    // Only the end-of-central-directory record.
    return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
}

} // namespace qm::test
