/*
 * Splits one shell string into lines at construction and serves them by position, while new and
 * open only change the path that frameTitle() reads.
 */
#include "shell/window/solvane_doc.h"

#include "core/frame/prompts.h"
#include "resources/command_ids.h"

#include <QFileInfo>
#include <QStringList>

namespace solvane {

CSolvaneDoc::CSolvaneDoc() {
    auto strings = shellString(kStrDocumentTemplate).value_or("Solvane");
    fields_ = QString::fromStdString(strings).split(QLatin1Char('\n'));
}

// A string with fewer lines gives empty text for the missing ones.
QString CSolvaneDoc::field(int index) const {
    return index < fields_.size() ? fields_.at(index) : QString();
}

void CSolvaneDoc::newDocument() {
    pathName_.clear();
}

void CSolvaneDoc::openDocument(const QString& path) {
    pathName_ = path;
}

QString CSolvaneDoc::frameTitle() const {
    if (pathName_.isEmpty()) return windowTitle();
    return QFileInfo(pathName_).fileName() + QStringLiteral(" - ") + windowTitle();
}

} // namespace solvane
