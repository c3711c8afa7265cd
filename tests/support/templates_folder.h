#pragma once
// A folder standing in for the office's templates folder while the object
// lives: a template is stored by its bare name, which the print and the
// editor look for there, so the short columns of the settings hold it
// whatever the length of the temporary folder's path.
#include "core/globals.h"

#include <QString>

namespace qm::test {

class TemplatesFolder {
public:
    explicit TemplatesFolder(const QString& folder) : m_saved(globals::TemplateDir)
    {
        globals::TemplateDir = folder + QStringLiteral("/");
    }
    ~TemplatesFolder() { globals::TemplateDir = m_saved; }
    TemplatesFolder(const TemplatesFolder&) = delete;
    TemplatesFolder& operator=(const TemplatesFolder&) = delete;

private:
    QString m_saved;
};

} // namespace qm::test
