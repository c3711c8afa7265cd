/*
 * Reads a .docx zip package wholly into memory as a list of named parts and writes such a list
 * back as zip bytes, both through libzip buffer sources with no files on disk. fromBytes refuses a
 * package over the part count, per-part or total unpacked limits before allocating its bytes, and
 * keeps parts in archive order. has, part and setPart search that list by exact name, and toBytes
 * writes it with "[Content_Types].xml" first. Errors come back as user-facing text through an
 * optional QString pointer, and every failure yields nullopt or empty bytes.
 */
#include "platform/office/docx_package.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>

namespace qm::office {

namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

std::optional<DocxPackage> DocxPackage::fromBytes(const QByteArray& bytes, QString* error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    // With freep 0 libzip neither copies nor frees the buffer, so bytes must outlive src and za;
    // both are released before the function returns.
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &zerr);
    if (!src) {
        setError(error, QStringLiteral("Cannot read the document"));
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!za) {
        // After a failed open the source is still ours to free; after a successful one za owns it
        // and zip_discard releases both.
        zip_source_free(src);
        setError(error, QStringLiteral("The document is not a Word (.docx) package"));
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_error_fini(&zerr);

    DocxPackage pkg;
    const QString tooLarge = QStringLiteral("The document is too large to be a letter: %1. It was not opened.");
    QString refusal;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // A count over kMaxParts (1000) is refused before any entry is read; a negative count means
    // libzip could not count the entries and ends as a damaged package.
    if (n > kMaxParts)
        refusal = tooLarge.arg(QStringLiteral("it has more than %1 parts").arg(kMaxParts));
    bool ok = n >= 0;
    qint64 total = 0;
    for (zip_int64_t i = 0; ok && refusal.isEmpty() && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // Name and both sizes must be valid, otherwise the entry counts as damage rather than
        // being guessed at.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & needed) != needed) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;  // folder entry
        // The sizes are what the package declares; reading stops at them.
        const auto size = static_cast<qint64>(std::min<zip_uint64_t>(st.size, INT64_MAX));
        // The clamp keeps a huge declared size from turning negative in qint64. Example: parts of
        // 30, 30 and 10 MB each pass the 32 MB part check, but the third makes 70 MB against the
        // 64 MB total and is refused before its bytes are allocated.
        if (size > kMaxPartBytes)
            refusal = tooLarge.arg(QStringLiteral("its part %1 unpacks to more than %2 MB").arg(name).arg(kMaxPartBytes >> 20));
        else if (total + size > kMaxTotalBytes)
            refusal = tooLarge.arg(QStringLiteral("it unpacks to more than %1 MB").arg(kMaxTotalBytes >> 20));
        if (!refusal.isEmpty())
            break;
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) {
            ok = false;
            break;
        }
        QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
        // Reading exactly the declared size and comparing the count catches an entry that inflates
        // to fewer bytes than declared; the buffer never holds more than size.
        const zip_int64_t got = zip_fread(zf, data.data(), st.size);
        zip_fclose(zf);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            ok = false;
            break;
        }
        total += got;
        // Parts keep archive order; if the archive repeats a name both copies are kept, and has
        // and part then see only the first.
        pkg.m_parts.emplace_back(name, std::move(data));
    }
    zip_discard(za);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return std::nullopt;
    }
    if (!ok) {
        setError(error, QStringLiteral("The document package is damaged"));
        return std::nullopt;
    }
    // A zip without this part is some other kind of zip file, not a Word package.
    if (!pkg.has(QStringLiteral("[Content_Types].xml"))) {
        setError(error, QStringLiteral("The document is not a Word (.docx) package"));
        return std::nullopt;
    }
    return pkg;
}

QByteArray DocxPackage::toBytes(QString* error) const
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty growable buffer source receives the archive; zip_source_keep below keeps it alive
    // after zip_close, which otherwise frees the source it owns.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_error_fini(&zerr);
    if (!out) {
        setError(error, QStringLiteral("Cannot write the document"));
        return {};
    }
    zip_error_init(&zerr);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &zerr);
    zip_error_fini(&zerr);
    if (!za) {
        zip_source_free(out);
        setError(error, QStringLiteral("Cannot write the document"));
        return {};
    }
    zip_source_keep(out);

    // Pointers into m_parts, which stays unchanged during the call; the content types part goes
    // first, then the rest in their stored order.
    std::vector<const std::pair<QString, QByteArray>*> order;
    for (const auto& p : m_parts)
        if (p.first == QLatin1String("[Content_Types].xml"))
            order.push_back(&p);
    for (const auto& p : m_parts)
        if (p.first != QLatin1String("[Content_Types].xml"))
            order.push_back(&p);

    bool ok = true;
    std::vector<QByteArray> names;
    names.reserve(order.size());
    for (const auto* p : order) {
        // The part bytes are not copied (freep 0) and are read only at zip_close, so m_parts must
        // stay as it is until then. ZIP_FL_OVERWRITE makes a repeated name replace the earlier
        // entry.
        zip_source_t* s = zip_source_buffer(za, p->second.constData(), static_cast<zip_uint64_t>(p->second.size()), 0);
        names.push_back(p->first.toUtf8());
        if (!s) {
            ok = false;
            break;
        }
        if (zip_file_add(za, names.back().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            ok = false;
            break;
        }
    }
    if (!ok) {
        zip_discard(za);
        zip_source_free(out);
        setError(error, QStringLiteral("Cannot write the document"));
        return {};
    }
    // zip_close writes the archive into out; on failure the archive is still open and is
    // discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(out);
        setError(error, QStringLiteral("Cannot write the document"));
        return {};
    }

    QByteArray result;
    zip_stat_t st;
    zip_stat_init(&st);
    // The finished archive is read back from the kept source in one read of its full size; a short
    // read counts as failure.
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        result.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t got = zip_source_read(out, result.data(), st.size);
        zip_source_close(out);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
            result.clear();
    }
    zip_source_free(out);
    if (result.isEmpty())
        setError(error, QStringLiteral("Cannot write the document"));
    return result;
}

bool DocxPackage::has(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return true;
    return false;
}

// A missing part and an empty part both give empty bytes; has tells them apart.
QByteArray DocxPackage::part(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return p.second;
    return {};
}

// An existing name is replaced in place and keeps its position; a new name is appended, so toBytes
// writes it last unless it is the content types part.
void DocxPackage::setPart(const QString& name, const QByteArray& data)
{
    for (auto& p : m_parts)
        if (p.first == name) {
            p.second = data;
            return;
        }
    m_parts.emplace_back(name, data);
}

QStringList DocxPackage::names() const
{
    QStringList l;
    for (const auto& p : m_parts)
        l << p.first;
    return l;
}

} // namespace qm::office
