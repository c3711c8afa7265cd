/*
 * Keeps the program-wide list of page-part builders that the file window calls in its constructor,
 * and gives each part its window and content area.
 */
#include "files/file_window_pages.h"

#include <algorithm>

namespace qm::trust {

FileWindowPart::FileWindowPart(Tfrm_Transaction& window, QWidget* area) : m_window(window), m_area(area) {}

FileWindowPart::~FileWindowPart() = default;

FileWindowPages& FileWindowPages::instance()
{
    static FileWindowPages pages;
    return pages;
}

void FileWindowPages::add(FilePage page, const QString& name, FilePartBuilder build)
{
    // A builder with the same name changes page and builder in place, so its position, and so its
    // build order, stays; no second entry is added.
    for (Entry& e : m_entries) {
        if (e.name == name) {
            e.page = page;
            e.build = std::move(build);
            return;
        }
    }
    m_entries.push_back(Entry{page, name, std::move(build)});
}

void FileWindowPages::remove(const QString& name)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; }),
                    m_entries.end());
}

void FileWindowPages::clear() { m_entries.clear(); }

} // namespace qm::trust
